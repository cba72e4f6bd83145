#include "engine/reporting/execution_analytics.h"

#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"

namespace mivo {

namespace {

using OutcomeCase = RuleExecutionOutcome::Case;

const RuleLoggerExecutionResult::Finished* finishedResult(const RuleLoggerStoredEntry& entry) {
    return entry.result.finishedResult();
}

std::optional<AnalyticsEvent> conditionEvent(OutcomeCase outcome, const QString& reasonCode) {
    switch (outcome) {
    case OutcomeCase::succeeded:
        return reasonCode == QLatin1StringView("condition_not_met")
                   ? AnalyticsEvent::executionConditionSkipped
                   : AnalyticsEvent::executionConditionPassed;
    case OutcomeCase::failed:
        return AnalyticsEvent::executionConditionFailed;
    default:
        return std::nullopt;
    }
}

AnalyticsEvent actionEvent(OutcomeCase outcome) {
    switch (outcome) {
    case OutcomeCase::succeeded:
        return AnalyticsEvent::executionActionCompleted;
    case OutcomeCase::completedWithErrors:
    case OutcomeCase::failed:
        return AnalyticsEvent::executionActionFailed;
    case OutcomeCase::stopped:
        return AnalyticsEvent::executionActionStopped;
    case OutcomeCase::cancelled:
        break;
    }
    return AnalyticsEvent::executionActionCancelled;
}

AnalyticsEvent runEvent(OutcomeCase outcome) {
    switch (outcome) {
    case OutcomeCase::succeeded:
        return AnalyticsEvent::executionSucceeded;
    case OutcomeCase::completedWithErrors:
        return AnalyticsEvent::executionCompletedWithErrors;
    case OutcomeCase::failed:
        return AnalyticsEvent::executionFailed;
    case OutcomeCase::stopped:
        return AnalyticsEvent::executionStopped;
    case OutcomeCase::cancelled:
        break;
    }
    return AnalyticsEvent::executionCancelled;
}

} // namespace

ExecutionAnalytics::ExecutionAnalytics(AnalyticsTracker& tracker)
    : m_tracker(tracker) {}

void ExecutionAnalytics::entryRecorded(const RuleLoggerStoredEntry& entry,
                                       const std::optional<QString>& originatingComponentKey) {
    if (!m_tracker.acceptsEvents()) {
        return;
    }
    const std::optional<QString> componentKey = entry.item ? entry.item->key : originatingComponentKey;
    if (!componentKey) {
        return;
    }
    const RuleLoggerEventType type = entry.execution.type;
    if (type == RuleLoggerEventType::triggerReceived) {
        track(AnalyticsEvent::executionStarted, entry, *componentKey, 0, QStringLiteral("running"));
    }
    const std::optional<QString> entryReason = reason(entry);
    if (!entryReason) {
        return;
    }
    const std::optional<AnalyticsEvent> entryEvent = event(entry);
    const RuleLoggerExecutionResult::Finished* finished = finishedResult(entry);
    const qint64 durationMs = finished ? finished->durationMs.value_or(0) : 0;
    if (entryEvent) {
        track(*entryEvent, entry, *componentKey, durationMs, *entryReason);
    }
    if (type == RuleLoggerEventType::executionFinished) {
        track(AnalyticsEvent::executionFinished, entry, *componentKey, durationMs, *entryReason);
    }
}

void ExecutionAnalytics::track(AnalyticsEvent event, const RuleLoggerStoredEntry& entry,
                               const QString& componentKey, qint64 durationMs, const QString& reason) {
    // The builder keeps only what the properties read, so the logger's thread copies no details.
    RuleLoggerStoredEntry facts;
    facts.execution.id = entry.execution.id;
    facts.rule.id = entry.rule.id;
    facts.result = entry.result;
    if (entry.item) {
        facts.item = RuleLoggerItem{.kind = entry.item->kind,
                                    .nodeID = entry.item->nodeID,
                                    .instanceID = entry.item->instanceID,
                                    .index = entry.item->index};
    }
    m_tracker.trackDeferred(event, [facts = std::move(facts), componentKey, durationMs, reason] {
        return properties(facts, componentKey, durationMs, reason);
    });
}

std::optional<AnalyticsEvent> ExecutionAnalytics::event(const RuleLoggerStoredEntry& entry) {
    const RuleLoggerExecutionResult::Finished* finished = finishedResult(entry);
    switch (entry.execution.type) {
    case RuleLoggerEventType::triggerReceived:
        return AnalyticsEvent::executionTriggerReceived;
    case RuleLoggerEventType::conditionEvaluated:
        return finished ? conditionEvent(finished->outcome.outcomeCase(), finished->outcome.reason().code)
                        : std::nullopt;
    case RuleLoggerEventType::itemStatusChanged: {
        const RuleExecutionItemStatus* status = entry.result.itemStatus();
        return status && *status == RuleExecutionItemStatus::notReached
                   ? std::optional(AnalyticsEvent::executionComponentSkipped)
                   : std::nullopt;
    }
    case RuleLoggerEventType::actionFinished:
        return finished ? std::optional(actionEvent(finished->outcome.outcomeCase())) : std::nullopt;
    case RuleLoggerEventType::executionFinished:
        return finished ? std::optional(runEvent(finished->outcome.outcomeCase())) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QString> ExecutionAnalytics::reason(const RuleLoggerStoredEntry& entry) {
    if (const RuleLoggerExecutionResult::Finished* finished = finishedResult(entry)) {
        const RuleExecutionOutcome& outcome = finished->outcome;
        if (outcome.outcomeCase() == OutcomeCase::failed && outcome.error() && outcome.error()->stableCode) {
            return *outcome.error()->stableCode;
        }
        return outcome.reason().code;
    }
    if (const RuleExecutionItemStatus* status = entry.result.itemStatus()) {
        return rawValue(*status);
    }
    return std::nullopt;
}

TelemetryProperties ExecutionAnalytics::properties(const RuleLoggerStoredEntry& entry,
                                                   const QString& componentKey, qint64 durationMs,
                                                   const QString& reason) {
    const RuleLoggerExecutionResult::Finished* finished = finishedResult(entry);
    TelemetryProperties properties{
        {QStringLiteral("rule_id"), uuidText(entry.rule.id)},
        {QStringLiteral("execution_id"), uuidText(entry.execution.id)},
        {QStringLiteral("component_key"), componentKey},
        {QStringLiteral("duration_ms"), durationMs},
        {QStringLiteral("outcome"), finished
                                        ? RuleExecutionOutcome::analyticsName(finished->outcome.outcomeCase())
                                        : QStringLiteral("unknown")},
        {QStringLiteral("reason"), reason},
    };
    if (finished && finished->outcome.outcomeCase() == OutcomeCase::failed && finished->outcome.error() &&
        finished->outcome.error()->stableCode) {
        properties.insert(QStringLiteral("error_code"), *finished->outcome.error()->stableCode);
    }
    if (!entry.item) {
        properties.insert(QStringLiteral("component_kind"), QStringLiteral("trigger"));
        return properties;
    }
    properties.insert(QStringLiteral("component_kind"), rawValue(entry.item->kind));
    if (entry.item->nodeID) {
        properties.insert(QStringLiteral("node_id"), uuidText(*entry.item->nodeID));
    }
    if (entry.item->instanceID) {
        properties.insert(QStringLiteral("component_instance_id"), uuidText(*entry.item->instanceID));
    }
    if (entry.item->index) {
        properties.insert(QStringLiteral("component_index"), *entry.item->index);
    }
    return properties;
}

} // namespace mivo
