#pragma once

#include "actions/feedback/rule_prompts.h"

#include <QObject>

class QWidget;

namespace mivo {

class Settings;
class ThemeManager;

/// The run prompts: one window per prompt, not modal, above other windows, centred on the
/// screen, raised and activated (a window manager that refuses the focus is no error).
/// "Continue" is the default button (Return, in the input field too), "Cancel" answers
/// Escape and the close button. A fired token closes the prompt with the cancel answer. The
/// input field keeps at most 300 characters (grapheme clusters). Titles and messages are plain
/// text; the window follows the theme while it is open.
///
/// Main thread.
class RulePromptPresenter final : public QObject, public RulePrompts {
    Q_OBJECT

public:
    static constexpr qsizetype kInputLimit = 300;

    struct Services {
        Settings& settings;
        /// May be null: the system appearance then counts as light.
        ThemeManager* themeManager = nullptr;
    };

    explicit RulePromptPresenter(Services services, QObject* parent = nullptr);

    QCoro::Task<bool> presentConfirmation(QString title, QString content, CancellationToken token) override;
    QCoro::Task<RuleInputPromptResult> presentInput(QString title, QString content,
                                                    CancellationToken token) override;

    /// The text `text` keeps under the cap: its first `kInputLimit` grapheme clusters.
    static QString capped(const QString& text);

signals:
    /// A prompt window is on screen.
    void promptOpened(QWidget* prompt);

private:
    QCoro::Task<RuleInputPromptResult> present(QString title, QString content, bool asksForInput,
                                               CancellationToken token);

    Services m_services;
};

} // namespace mivo
