#pragma once

#include "platform/clock.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;

namespace mivo {

class RuleInlinePopoverPresenter;
class RuleInlineSelectableButton;
class RuleInlineTextLabel;

/// The script editor's popover: the language's name (" *" while the draft differs), a
/// monospaced text area on white in both themes, and Cancel and Save. It edits a draft of the
/// stored script; only Save stores it, exactly as typed. The text area is made 0.14 s after the
/// popover opens (a popover closed sooner never makes it), in place of a white placeholder.
class RuleAppleScriptEditorPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr auto editorDelay = std::chrono::milliseconds(140);

    RuleAppleScriptEditorPopover(Clock& clock, QString stored, QString languageTitle,
                                 std::function<void(const QString&)> save, std::function<void()> dismiss,
                                 QWidget* parent = nullptr);

    const QString& draft() const { return m_draft; }
    QString heading() const;
    /// Null until the editor is ready.
    QPlainTextEdit* editor() const { return m_editor; }
    /// The grey example over an empty draft; hidden otherwise.
    const QLabel& example() const { return *m_example; }
    void save();
    void cancel();

private:
    void makeEditor();
    void refresh();

    QString m_stored;
    QString m_languageTitle;
    std::function<void(const QString&)> m_save;
    std::function<void()> m_dismiss;
    QString m_draft;
    QLabel* m_heading;
    QWidget* m_editorFrame;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_example;
    ClockTimer m_readyTimer;
};

/// A stored inline script as a one-line preview (the parameter's title while it is blank); a
/// click opens the editor popover. `scriptEdited` reports a saved script.
class RuleAppleScriptInlineEditor final : public QWidget {
    Q_OBJECT
public:
    RuleAppleScriptInlineEditor(Clock& clock, QString title, QString languageTitle,
                                QWidget* parent = nullptr);

    const QString& script() const { return m_script; }
    void setScript(const QString& script);
    const RuleInlineTextLabel& preview() const { return *m_preview; }
    bool previewIsActive() const { return m_previewActive; }
    RuleInlinePopoverPresenter& popover() const { return *m_popover; }
    RuleAppleScriptEditorPopover* popoverContent() const;

signals:
    void scriptEdited(const QString& script);

private:
    void refresh();

    Clock& m_clock;
    QString m_title;
    QString m_languageTitle;
    QString m_script;
    bool m_previewActive = false;
    RuleInlineSelectableButton* m_button;
    RuleInlineTextLabel* m_preview;
    RuleInlinePopoverPresenter* m_popover;
};

} // namespace mivo
