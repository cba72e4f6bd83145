#pragma once

#include "engine/status/rule_execution_inspection.h"
#include "engine/status/rule_execution_status.h"
#include "engine/status/rule_execution_status_store.h"
#include "ui/logs/rule_execution_status_presentation.h"

#include <QStringList>
#include <QUuid>
#include <optional>

namespace mivo {

/// What the editor header's status button shows of a rule's current or last run, or of its
/// refused trigger: its line, its symbol and its tooltip. Main thread (date texts read the
/// user's locale).
struct RuleExecutionStatusButtonContent {
    /// The run a click inspects and opens in the log window; none for a rule that has not run.
    std::optional<QUuid> executionID{};
    RuleExecutionStatusPresentation presentation;
    /// What the line shrinks to where the whole of it does not fit.
    QString briefText{};
    /// False while the editor inspects this rule: the symbol stands alone.
    bool showsText = true;
    /// The tooltip's lines, in order.
    QStringList tooltipLines{};

    QString symbolName() const { return mivo::symbolName(presentation.key, presentation.symbolStyle); }
    QString tooltipText() const { return tooltipLines.join(u'\n'); }

    friend bool operator==(const RuleExecutionStatusButtonContent&,
                           const RuleExecutionStatusButtonContent&) = default;
};

/// What the button's content is made of, without its texts: the same inputs make the same
/// content (a run's end is fixed once it is stored), so a store change that leaves them as they
/// were needs no texts made again.
struct RuleExecutionStatusButtonInputs {
    std::optional<QUuid> executionID{};
    /// A live run's phase and start; none for a finished run.
    std::optional<RuleExecutionActivityPhase> phase{};
    QDateTime startedAt{};
    /// A finished run's end: when, how, how long, and how much of its log was saved.
    QDateTime completedAt{};
    std::optional<RuleExecutionOutcome::Case> outcome{};
    QString reasonCode{};
    std::optional<qint64> durationMilliseconds{};
    RuleLoggerPersistenceStatus logPersistenceStatus = RuleLoggerPersistenceStatus::complete;
    bool showsText = true;
    std::optional<RuleTriggerArmingFailure> triggerFailure{};

    friend bool operator==(const RuleExecutionStatusButtonInputs&,
                           const RuleExecutionStatusButtonInputs&) = default;
};

/// The inputs of `ruleExecutionStatusButtonContent` for the same arguments.
RuleExecutionStatusButtonInputs
ruleExecutionStatusButtonInputs(const QUuid& ruleID, const std::optional<RuleExecutionStatus>& status,
                                bool isInspectionAvailable,
                                const std::optional<RuleExecutionInspection>& inspection,
                                const std::optional<RuleTriggerArmingFailure>& triggerFailure);

/// The button's content for the rule's status; none while the rule has no run to report and
/// its trigger is armed. A trigger that could not be armed is what the line says, as the
/// sidebar says it, unless a run is live; the tooltip leads with it, the run's details follow.
/// `isInspectionAvailable` is whether a click also inspects the run (the rule has no error).
std::optional<RuleExecutionStatusButtonContent> ruleExecutionStatusButtonContent(
    const QUuid& ruleID, const std::optional<RuleExecutionStatus>& status, bool isInspectionAvailable,
    const std::optional<RuleExecutionInspection>& inspection,
    const std::optional<RuleTriggerArmingFailure>& triggerFailure = std::nullopt);

} // namespace mivo
