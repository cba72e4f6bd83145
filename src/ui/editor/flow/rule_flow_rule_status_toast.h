#pragma once

#include "ui/editor/flow/rule_flow_rule_status.h"

#include <QWidget>
#include <functional>
#include <memory>

class QTextDocument;

namespace mivo {

class AppToastProgressBar;
class Clock;

/// A toast's message: "**" runs in bold, at most two lines within 520 points, a longer text cut
/// with "…" at its end. As wide as its text needs.
class RuleFlowToastMessage final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaximumWidth = 520;
    static constexpr int kMaximumLines = 2;

    explicit RuleFlowToastMessage(QWidget* parent = nullptr);
    ~RuleFlowToastMessage() override;

    void setMessage(const QString& message);
    /// The text shown, without markers; ends in "…" when cut.
    QString shownText() const;
    /// The shown text as laid out, one entry per line.
    QStringList shownLines() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The document of the message's first `characters` characters, "…" added when cut.
    std::unique_ptr<QTextDocument> document(qsizetype characters, bool cut) const;
    int lineCount(QTextDocument& document) const;

    QString m_message;
    std::unique_ptr<QTextDocument> m_document;
};

/// The rule status toast over the canvas: an indicator (a ring for "won't run", a check mark
/// for "ready"), the message and, for a timed toast, a close button and a countdown bar, on the
/// floating glass surface. A click anywhere on it runs `select`, when there is one.
class RuleFlowRuleStatusToast final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> select;
        std::function<void()> onClose;
    };

    RuleFlowRuleStatusToast(Clock& clock, QWidget* parent = nullptr);

    void setToast(const RuleFlowEditorRuleStatusToast& toast, Actions actions);
    RuleFlowToastMessage& message() const { return *m_message; }
    /// None without a close action.
    QWidget* closeButton() const { return m_close; }
    /// None without a duration.
    AppToastProgressBar* progressBar() const { return m_progress; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Clock& m_clock;
    Actions m_actions;
    QWidget* m_surface = nullptr;
    QWidget* m_surfaceContent = nullptr;
    QWidget* m_indicatorHolder = nullptr;
    RuleFlowToastMessage* m_message = nullptr;
    QWidget* m_close = nullptr;
    AppToastProgressBar* m_progress = nullptr;
    std::optional<RuleFlowRuleStatusToastStyle> m_style;
};

} // namespace mivo
