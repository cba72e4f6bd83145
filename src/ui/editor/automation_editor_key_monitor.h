#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QKeyEvent;

namespace mivo {

/// The rule editor's own keys: Ctrl+Z and Ctrl+Shift+Z undo and redo the rule's edits while the
/// header is on screen, and Escape closes the editor's topmost layer while that is active.
///
/// One application event filter, so that it sees a key before the focused widget does (a
/// focused line edit would take Ctrl+Z for its own text). It acts only on key presses sent to
/// a widget in the anchor's window, so the keys of other windows (the log window) pass, and it
/// accepts the shortcut override of the keys it handles, so no menu shortcut takes them first.
/// A key it has nothing to do for passes on unchanged.
///
/// Main thread.
class AutomationEditorKeyMonitor final : public QObject {
    Q_OBJECT
public:
    enum class Command { none, undo, redo, escape };

    struct UndoActions {
        std::function<bool()> canUndo;
        std::function<bool()> canRedo;
        std::function<void()> undo;
        std::function<void()> redo;
    };

    explicit AutomationEditorKeyMonitor(QWidget& anchor, QObject* parent = nullptr);
    ~AutomationEditorKeyMonitor() override;

    /// What a key asks for: Z with Ctrl (Shift allowed, Alt and Meta not) undoes or redoes;
    /// Escape with no modifier closes a layer.
    static Command command(int key, Qt::KeyboardModifiers modifiers);

    /// Undo handling; none (empty actions) while the header is not shown.
    void setUndoActions(UndoActions actions) { m_undo = std::move(actions); }
    /// Escape is consumed only while active; `closeTopLayer` runs on the next turn.
    void setEscapeActive(bool active) { m_escapeActive = active; }
    void setCloseTopLayer(std::function<void()> closeTopLayer) { m_closeTopLayer = std::move(closeTopLayer); }
    bool isEscapeActive() const { return m_escapeActive; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Whether the monitor takes `command` now.
    bool handles(Command command) const;
    void perform(Command command);

    QPointer<QWidget> m_anchor;
    UndoActions m_undo;
    bool m_escapeActive = false;
    std::function<void()> m_closeTopLayer;
};

} // namespace mivo
