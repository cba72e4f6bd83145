#pragma once

#include "ui/controls/keystroke_recorder_session.h"
#include "ui/controls/rule_inline_control_shell.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class QWindow;

namespace mivo {

class KeyboardGrab;
class RuleInlineSymbolView;

/// Records one key combination on a host widget: a click on the host takes the whole keyboard
/// for its window (`KeyboardGrab`) and its focus, and keys then go to the recording alone. The
/// captured key is committed once it and every modifier are up. The keyboard is given back on
/// every way out: the commit, a mouse release more than 3 points outside the host, the window
/// losing activation, the host losing focus, being hidden or destroyed. A refused grab (another
/// program holds the keyboard) beeps and leaves the recorder idle.
class KeystrokeRecorder final : public QObject {
    Q_OBJECT
public:
    KeystrokeRecorder(QWidget& host, KeyboardGrab& grab, bool requiresPrimaryModifier);
    ~KeystrokeRecorder() override;

    bool isRecording() const { return m_session.has_value(); }
    /// Starts recording (as a click does) or ends it without a change.
    void setRecording(bool recording);

signals:
    void recordingChanged(bool recording);
    /// A combination was committed; the recording ends right after (`recordingChanged`).
    void recorded(const RuleKeystroke& keystroke);
    /// A key came without Ctrl, Alt or Super where a hotkey needs one (the keys as pressed);
    /// the recording goes on.
    void refused(const RuleKeystroke& keystroke);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void stop();
    void handleKey(const QKeyEvent& event);

    QWidget& m_host;
    KeyboardGrab& m_grab;
    bool m_requiresPrimaryModifier;
    std::optional<KeystrokeRecorderSession> m_session;
    QPointer<QWindow> m_window;
    QPointer<QWidget> m_topLevel;
};

/// The inline recorder of a hotkey parameter: "Shortcut" while none is set, the combination
/// ("Shift+Super+K") with a keyboard symbol, "Type Shortcut" while recording. A hotkey needs
/// Ctrl, Alt or Super: keys without one are refused, and until the recording ends or takes a
/// combination the label says why ("Shift+F7 needs Ctrl, Alt or Super"), in the danger colour
/// and as the tooltip, as refused values do. Reports opening, closing and changes to the
/// component editor's analytics context.
class RuleInlineHotkeyRecorder final : public RuleInlineControlShell {
    Q_OBJECT
public:
    RuleInlineHotkeyRecorder(KeyboardGrab& grab, QWidget* parent = nullptr);
    ~RuleInlineHotkeyRecorder() override;

    const std::optional<RuleHotkey>& hotkey() const { return m_hotkey; }
    void setHotkey(const std::optional<RuleHotkey>& hotkey);
    KeystrokeRecorder& recorder() const { return *m_recorder; }
    bool isRecording() const { return m_recorder->isRecording(); }
    QString labelText() const;
    bool labelIsActive() const { return m_hotkey.has_value(); }
    /// Why the last keys of this recording were not taken; empty when they were not refused.
    QString refusalText() const;

signals:
    void hotkeyEdited(const std::optional<RuleHotkey>& hotkey);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();

    std::optional<RuleHotkey> m_hotkey;
    /// The refused keys ("Shift+F7") while the recording that refused them goes on.
    std::optional<QString> m_refusedKeys;
    KeystrokeRecorder* m_recorder;
    RuleInlineSymbolView* m_symbol;
    RuleInlineTextLabel* m_label;
};

/// One keystroke of a keyboard-input sequence, recorded in place (the keystroke editor frames
/// it): "Click to record", the keystroke, or "Press a key or shortcut" while recording. Any key
/// is accepted, with or without modifiers.
class RuleInlineKeystrokeContent final : public QWidget {
    Q_OBJECT
public:
    RuleInlineKeystrokeContent(KeyboardGrab& grab, QWidget* parent = nullptr);
    ~RuleInlineKeystrokeContent() override;

    const std::optional<RuleKeystroke>& keystroke() const { return m_keystroke; }
    void setKeystroke(const std::optional<RuleKeystroke>& keystroke);
    KeystrokeRecorder& recorder() const { return *m_recorder; }
    QString labelText() const;

signals:
    void keystrokeEdited(const RuleKeystroke& keystroke);

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    std::optional<RuleKeystroke> m_keystroke;
    KeystrokeRecorder* m_recorder;
    RuleInlineSymbolView* m_symbol;
    RuleInlineTextLabel* m_label;
};

} // namespace mivo
