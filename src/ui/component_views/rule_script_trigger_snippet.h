#pragma once

#include "platform/clock.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <optional>

class QLabel;

namespace mivo {

class AutomationIconButton;
class Clipboard;

/// The text another program runs to start the rule through the `trigger` verb of the program
/// at `programPath`: a shell command for TriggerKeys::scriptShell and TriggerKeys::scriptAppleScript,
/// a Python script for TriggerKeys::scriptPython; none for every other key. The rule is named
/// by its id in lower case ("rule-id" without one). Inside the double quotes of both languages
/// a backslash and a double quote are escaped with a backslash; the shell command single-quotes
/// the program path. No line break at the end.
std::optional<QString> scriptTriggerSnippet(const QString& componentKey, const std::optional<QUuid>& ruleID,
                                            const QString& programPath);

/// The snippet under a script trigger's sentence: a separator, then the text in a rounded
/// monospaced box the user can select from, wrapped to the box's width and never taller than
/// its lines, whatever holds it. Its host moves it up by `raise` points into the
/// space above it.
class RuleScriptTriggerSnippetView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int raise = 2;

    explicit RuleScriptTriggerSnippetView(QString snippet, QWidget* parent = nullptr);

    QString shownText() const;
    QLabel* codeLabel() const { return m_code; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyPalette();

    QLabel* m_code;
    QWidget* m_box;
};

/// The button at the trailing edge of a script trigger's title row that copies the snippet as
/// plain text. It shows a check mark, and is disabled, for 1.4 s after a copy.
class RuleScriptTriggerCopyButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr Clock::Duration resetDelay = std::chrono::milliseconds(1400);

    /// Without a clipboard the button copies nothing.
    RuleScriptTriggerCopyButton(QString snippet, Clipboard* clipboard, Clock& clock,
                                QWidget* parent = nullptr);

    void copySnippet();
    bool didCopy() const { return m_didCopy; }
    AutomationIconButton* button() const { return m_button; }

private:
    void apply();

    QString m_snippet;
    QPointer<Clipboard> m_clipboard;
    Clock& m_clock;
    ClockTimer m_reset;
    bool m_didCopy = false;
    AutomationIconButton* m_button;
};

} // namespace mivo
