#pragma once

#include "engine/records/rule_logger_stored_entry.h"
#include "ui/logs/rule_execution_log.h"
#include "ui/logs/rule_execution_status_presentation.h"

#include <QWidget>
#include <functional>
#include <map>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace mivo {

class Clock;
class ClockAnimation;
class ExecutionLogCardStates;
class ExecutionLogDiagnosticDisclosure;
class RevealClip;

/// One logged step: its title line (time, marker, event title, node and item titles,
/// duration) and below it, 115 points in, the details its event type calls for.
class ExecutionLogStepRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDetailsInset = 115;

    /// `clock` moves its diagnostic disclosure.
    ExecutionLogStepRow(const RuleLoggerStoredEntry& entry, Clock& clock, QWidget* parent = nullptr);

    const RuleLoggerStoredEntry& entry() const { return m_entry; }
    /// The title line's texts, in order.
    QStringList titleTexts() const;
    /// The title texts as they are drawn at the title line's width.
    QStringList shownTitleTexts() const;
    /// The title line, which wraps its texts onto further lines where the row is too narrow.
    QWidget* titleLine() const { return m_titleLine; }
    /// The detail rows as "Label: value", top to bottom.
    QStringList detailTexts() const;
    /// The step's diagnostic disclosure, if it has one.
    ExecutionLogDiagnosticDisclosure* disclosure() const { return m_disclosure; }

private:
    RuleLoggerStoredEntry m_entry;
    QWidget* m_titleLine = nullptr;
    QWidget* m_details = nullptr;
    ExecutionLogDiagnosticDisclosure* m_disclosure = nullptr;
};

/// One run of the log window: a header (rule title, status badge, start time, copy button,
/// chevron) that collapses and expands the card, and while expanded the step rows and the
/// run's JSON. Whether it is collapsed, shows its JSON or carries the "copied" mark is read
/// from the view's shared `ExecutionLogCardStates`, so it survives rebuilding the card. A
/// toggle by the user unrolls or rolls up its section and turns its chevron over 0.16 s on the
/// `Clock`; a card made anew shows its state at once.
class ExecutionLogCard final : public QWidget {
    Q_OBJECT
public:
    using CopyAction = std::function<void(const QUuid& run)>;

    ExecutionLogCard(ExecutionLogCardStates& states, Clock& clock, CopyAction copy,
                     QWidget* parent = nullptr);

    const RuleExecutionLog& run() const { return m_run; }
    /// Shows the run: step rows whose entry is unchanged are kept, with their open disclosures.
    void setRun(const RuleExecutionLog& run, const RuleExecutionStatusPresentation& status);
    void setStatus(const RuleExecutionStatusPresentation& status);
    const RuleExecutionStatusPresentation& status() const { return m_status; }
    /// Reads collapsed, JSON and copied state again.
    void refreshState();

    QWidget* headerButton() const { return m_header; }
    QWidget* headerCopyButton() const { return m_headerCopy; }
    QWidget* jsonButton() const { return m_jsonRow; }
    QWidget* jsonCopyButton() const { return m_jsonCopy; }
    /// The open JSON text, none while closed or collapsed.
    QLabel* jsonText() const { return m_jsonText; }
    QList<ExecutionLogStepRow*> stepRows() const;
    /// The lines between step rows.
    QList<QWidget*> stepDividers() const;
    QWidget* body() const { return m_body; }
    /// How far the body shows: 0 collapsed, 1 expanded, between while it moves.
    qreal expansion() const;
    QString startTimeText() const;
    /// The run's title as the header draws it at its width.
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildSteps();
    void makeJSON();
    void dropJSON();
    void applyExpansion(qreal fraction);
    void applyJSONReveal(qreal fraction);

    ExecutionLogCardStates& m_states;
    Clock& m_clock;
    CopyAction m_copy;
    RuleExecutionLog m_run;
    RuleExecutionStatusPresentation m_status;

    QWidget* m_header = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_badge = nullptr;
    QLabel* m_startTime = nullptr;
    QWidget* m_headerCopy = nullptr;
    QWidget* m_body = nullptr;
    RevealClip* m_bodyClip = nullptr;
    QVBoxLayout* m_stepsLayout = nullptr;
    QWidget* m_jsonRow = nullptr;
    QWidget* m_jsonCopy = nullptr;
    RevealClip* m_jsonClip = nullptr;
    QWidget* m_jsonPane = nullptr;
    QLabel* m_jsonText = nullptr;
    ClockAnimation* m_expansion = nullptr;
    ClockAnimation* m_jsonReveal = nullptr;
    /// Whether the states have been shown once: later changes move, the first is at once.
    bool m_hasShownState = false;
    std::vector<ExecutionLogStepRow*> m_rows;
};

} // namespace mivo
