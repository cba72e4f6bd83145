#include "engine/runtime/rule_run.h"

#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/execution/elapsed_milliseconds.h"
#include "engine/execution/execution_coordinator.h"
#include "engine/execution/rule_evaluator.h"
#include "engine/execution/rule_log_items.h"
#include "engine/log_presentation/coded_failure_sentences.h"
#include "engine/logging/rule_logger.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "platform/cancellation_token.h"
#include "shared/localization.h"

#include <algorithm>

namespace mivo {

namespace {

RuleExecutionOutcome cancelledWith(const char* code) {
    return RuleExecutionOutcome::cancelled(RuleLoggerReason{QString::fromLatin1(code), {}});
}

/// Every configured instance of the tree in walk order (a node before its children), with its
/// node and its place in the node from 1.
template <typename Visit> void forEachConfiguredInstance(const RuleNode& node, const Visit& visit) {
    for (size_t position = 0; position < node.instances.size(); ++position) {
        if (!node.instances[position].key.isUnselected()) {
            visit(node, node.instances[position], qint64(position) + 1);
        }
    }
    for (const RuleNode& child : node.children) {
        forEachConfiguredInstance(child, visit);
    }
}

} // namespace

RuleRun::RuleRun(const RuleRunServices& services, RuleRunHost& host, std::shared_ptr<RuleExecution> execution)
    : m_services(services)
    , m_host(host)
    , m_execution(std::move(execution)) {}

bool RuleRun::isLive() const { return !m_host.isStopping() && m_host.isRuleCurrent(rule()); }

RuleLoggerDetails RuleRun::triggerEventLogPayload(const RuleTriggerEvent& event) {
    using Value = RuleLoggerLoggedValue;
    RuleLoggerDetails payload;
    payload.insert_or_assign(QStringLiteral("operation"),
                             Value::string(QStringLiteral("handleTriggerEvent")));
    payload.insert_or_assign(
        QStringLiteral("source"),
        Value::object({{QStringLiteral("provider"), Value::string(event.componentKey.rawValue())}}));
    const QString subscriptionComponent = event.subscriptionKey.componentKey.rawValue();
    payload.insert_or_assign(
        QStringLiteral("callback"),
        Value::object({{QStringLiteral("status"), Value::string(QStringLiteral("received"))},
                       {QStringLiteral("timestamp"),
                        Value::number(double(event.timestamp.toMSecsSinceEpoch()) / 1000.0)},
                       {QStringLiteral("componentKey"), Value::string(event.componentKey.rawValue())},
                       {QStringLiteral("subscriptionComponentKey"), Value::string(subscriptionComponent)},
                       {QStringLiteral("subscriptionMatchesEventComponent"),
                        Value::boolean(subscriptionComponent == event.componentKey.rawValue())}}));
    // The map keeps its names in ascending order.
    Value::Array keyValues;
    for (const auto& [key, value] : event.payload.values) {
        keyValues.push_back(Value::string(key));
    }
    payload.insert_or_assign(QStringLiteral("payloadKeys"), Value::array(std::move(keyValues)));
    // Payload names carry the trigger's prefix: the application's name and identifier are
    // found under it.
    const QString prefix = event.componentKey.rawValue() + QLatin1Char('.');
    for (const char* name : {"appName", "bundleID"}) {
        const auto found = event.payload.values.find(prefix + QLatin1String(name));
        if (found != event.payload.values.end() && found->second.asString()) {
            payload.insert_or_assign(QString::fromLatin1(name), Value::string(*found->second.asString()));
        }
    }
    for (const auto& [key, value] : event.diagnosticDetails) {
        payload.try_emplace(key, value);
    }
    return payload;
}

RuleExecutionItemStatusMap RuleRun::initialItemStatuses() const {
    RuleExecutionItemStatusMap statuses;
    const RuleTriggerEvent& event = m_execution->event();
    forEachConfiguredInstance(
        rule().ruleData, [&](const RuleNode& node, const RuleComponentInstance& instance, qint64) {
            const bool fired =
                node.kind == RuleNodeKind::trigger && event.isFiredBy(instance, m_services.catalog);
            statuses.insert(RuleExecutionItemID{node.id, instance.id},
                            fired ? RuleExecutionItemStatus::succeeded : RuleExecutionItemStatus::notReached);
        });
    return statuses;
}

RuleLoggerItem RuleRun::triggerLogItem(const RuleExecution& execution, const RuleComponentCatalog& catalog,
                                       RuleLoggerDetails details, const QDateTime& now) {
    const RuleTriggerEvent& event = execution.event();
    details.insert_or_assign(QStringLiteral("itemStatus"),
                             RuleLoggerLoggedValue::string(QStringLiteral("succeeded")));
    const RuleNode& root = execution.rule().ruleData;
    for (size_t position = 0; position < root.instances.size(); ++position) {
        if (event.isFiredBy(root.instances[position], catalog)) {
            RuleLoggerItem item = makeRuleLoggerItem(root, root.instances[position], qint64(position) + 1,
                                                     execution.rule(), std::move(details), catalog, now);
            item.key = event.componentKey.rawValue();
            return item;
        }
    }
    RuleLoggerItem item;
    item.kind = RuleLoggerItemKind::trigger;
    item.nodeID = root.id;
    item.nodeTitle = root.title;
    item.key = event.componentKey.rawValue();
    item.title = componentItemTitle(RuleComponentInstance{{}, event.componentKey, {}}, catalog);
    item.details = std::move(details);
    return item;
}

QCoro::Task<void> RuleRun::record(RuleLoggerEventType type, std::optional<RuleLoggerItem> item,
                                  RuleLoggerExecutionResult result) {
    RuleLoggerEntry entry{m_services.clock.now(), m_execution->id(), type, reference(),
                          std::move(item),        std::move(result)};
    co_await m_services.logger.record(std::move(entry));
}

QCoro::Task<void> RuleRun::recordItemStatus(RuleExecutionItemID item, RuleExecutionItemStatus status) {
    const RuleNode* node = rule().ruleData.findNode(item.nodeID);
    if (node) {
        for (size_t position = 0; position < node->instances.size(); ++position) {
            const RuleComponentInstance& instance = node->instances[position];
            if (instance.id != item.instanceID || instance.key.isUnselected()) {
                continue;
            }
            RuleLoggerDetails details;
            details.insert_or_assign(QStringLiteral("itemStatus"),
                                     RuleLoggerLoggedValue::string(rawValue(status)));
            if (status == RuleExecutionItemStatus::running) {
                details.insert_or_assign(QStringLiteral("activity"),
                                         loggedActivity(RuleExecutionActivityPhase::running()));
            } else if (status == RuleExecutionItemStatus::stopped ||
                       status == RuleExecutionItemStatus::cancelled) {
                const auto interruption = m_execution->interruptionOutcome();
                const QString text = interruption
                                         ? RuleLoggerReason::localizedText(interruption->reason().code)
                                     : status == RuleExecutionItemStatus::stopped
                                         ? QStringLiteral("The stop reason is unavailable.")
                                         : RuleLoggerReason::localizedText(QStringLiteral("cancelled"));
                if (!text.isEmpty()) {
                    details.insert_or_assign(QStringLiteral("itemStatusExplanation"),
                                             RuleLoggerLoggedValue::string(text));
                }
            }
            const RuleLoggerItem logItem =
                makeRuleLoggerItem(*node, instance, qint64(position) + 1, rule(), std::move(details),
                                   m_services.catalog, m_services.clock.now());
            co_await record(RuleLoggerEventType::itemStatusChanged, logItem,
                            RuleLoggerExecutionResult::item(status));
            break;
        }
    }
    if (m_phase == Phase::shown) {
        const std::optional<RuleExecutionActivityPhase> phase =
            status == RuleExecutionItemStatus::running ? std::optional(RuleExecutionActivityPhase::running())
                                                       : std::nullopt;
        m_services.statusQueue.enqueueItemStatus(rule().id, m_execution->id(), phase, item, status);
    }
}

QCoro::Task<void> RuleRun::perform() {
    const std::shared_ptr<RuleRun> self = shared_from_this();
    const std::shared_ptr<RuleExecution> execution = m_execution;
    Clock& clock = m_services.clock;
    const Clock::Duration start = execution->continuousStart();
    m_itemStatuses = initialItemStatuses();
    co_await record(RuleLoggerEventType::executionStarted, std::nullopt,
                    RuleLoggerExecutionResult::running());
    if (isLive()) {
        m_services.statusQueue.enqueueBeginExecution(rule().id, execution->id(), execution->startedAt(),
                                                     m_itemStatuses);
        m_phase = Phase::shown;
    }
    const qint64 openedMs = elapsedMilliseconds(start, clock.continuousNow());
    // Built on the logger's thread once the run's start has reached its first wait (the runtime
    // holds the log until then), from the run's own copies of its rule and event and a copy of
    // the catalogue (a shared handle), which may outlive the runtime.
    m_services.logger.recordLater(
        [execution, catalog = m_services.catalog, openedMs, receivedAt = clock.now()] {
            RuleLoggerDetails payload = triggerEventLogPayload(execution->event());
            payload.insert_or_assign(QStringLiteral("durationMs"), RuleLoggerLoggedValue::integer(openedMs));
            return RuleLoggerEntry{
                receivedAt,
                execution->id(),
                RuleLoggerEventType::triggerReceived,
                RuleLoggerRuleReference{execution->rule().id, execution->rule().title},
                triggerLogItem(*execution, catalog, std::move(payload), receivedAt),
                RuleLoggerExecutionResult::finished(
                    RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("trigger_received"))),
                    openedMs)};
        });

    if (auto interruption = execution->interruptionOutcome()) {
        co_await recordInterruptedEnd(*interruption);
        co_return;
    }
    const RuleInterruptionOutcome probe = [execution] {
        return execution->interruptionOutcome();
    };
    const RuleEvaluator::ItemStatusReport report =
        [self](RuleExecutionItemID item, RuleExecutionItemStatus status) -> QCoro::Task<void> {
        co_await self->recordItemStatus(item, status);
    };
    const RuleEvaluator::BranchesResult evaluated = co_await m_services.evaluator.evaluateBranches(
        execution->rule(), execution->event(), execution->cancellation(), probe, report);
    if (auto interruption = execution->interruptionOutcome()) {
        co_await recordInterruptedEnd(*interruption);
        co_return;
    }
    if (!m_host.isRuleCurrent(rule())) {
        co_await recordExecutionEnd(cancelledWith("cancelled"));
        co_return;
    }
    for (const RuleConditionEvaluation& evaluation : evaluated.conditions) {
        const RuleExecutionItemStatus status = evaluation.error    ? RuleExecutionItemStatus::failed
                                               : evaluation.passed ? RuleExecutionItemStatus::succeeded
                                                                   : RuleExecutionItemStatus::skipped;
        const RuleExecutionItemID item{evaluation.nodeID, evaluation.instanceID};
        m_itemStatuses.insert(item, status);
        const RuleLoggerItem logItem = RuleEvaluator::conditionLogItem(evaluation, rule(), m_itemStatuses,
                                                                       m_services.catalog, clock.now());
        co_await record(RuleLoggerEventType::conditionEvaluated, logItem,
                        RuleEvaluator::conditionLogResult(evaluation));
        if (isLive()) {
            m_services.statusQueue.enqueueItemStatus(rule().id, execution->id(), std::nullopt, item, status);
        }
    }
    if (!m_host.isRuleCurrent(rule())) {
        co_await recordExecutionEnd(cancelledWith("cancelled"));
        co_return;
    }
    if (auto interruption = execution->interruptionOutcome()) {
        co_await recordInterruptedEnd(*interruption);
        co_return;
    }
    const auto failedEvaluation =
        std::find_if(evaluated.conditions.begin(), evaluated.conditions.end(),
                     [](const RuleConditionEvaluation& e) { return e.error.has_value(); });
    if (!evaluated.shouldRun) {
        const RuleExecutionOutcome outcome =
            failedEvaluation != evaluated.conditions.end()
                ? RuleExecutionOutcome::failed(
                      RuleLoggerReason{QStringLiteral("condition_evaluation_failed"), {}},
                      failedEvaluation->error)
                : RuleExecutionOutcome::succeeded(RuleLoggerReason{QStringLiteral("condition_not_met"), {}});
        co_await recordExecutionEnd(outcome);
        co_return;
    }
    std::optional<RuleLoggerErrorInfo> initialFailure;
    if (failedEvaluation != evaluated.conditions.end()) {
        initialFailure = RuleEvaluator::evaluateCondition(*failedEvaluation);
    }
    co_await executeActions(evaluated.passedConditionNodeIDs, std::move(initialFailure));
}

QCoro::Task<void> RuleRun::endCancelled(bool passedStartGate, bool showsNotifications,
                                        RuleExecutionItemStatusMap fallback) {
    m_itemStatuses = co_await currentItemStatuses(std::move(fallback));
    RuleExecutionOutcome outcome = m_execution->interruptionOutcome().value_or(cancelledWith("cancelled"));
    co_await finishExecution(std::move(outcome), passedStartGate, showsNotifications);
}

QCoro::Task<void> RuleRun::executeActions(UuidSet passedConditionNodeIDs,
                                          std::optional<RuleLoggerErrorInfo> initialFailure) {
    const std::shared_ptr<RuleRun> self = shared_from_this();
    const std::shared_ptr<RuleExecution> execution = m_execution;
    m_services.executionCoordinator.markStarted(*execution);
    m_phase = isLive() ? Phase::acting : Phase::actingUnseen;
    // The run's own copy of the rule decides: an edit after the event changes nothing here.
    const bool runsAutomatically = rule().startBehavior == RuleStartBehavior::runAutomatically;
    const bool showsNotifications =
        rule().notificationBehavior == RuleNotificationBehavior::showNotifications;
    const RuleExecutionItemStatusMap initialStatuses = m_itemStatuses;
    const CancellationToken token = execution->cancellation();

    if (token.isCancelled()) {
        co_await endCancelled(runsAutomatically, showsNotifications, initialStatuses);
        co_return;
    }
    if (!runsAutomatically) {
        std::optional<RuleConfirmationOutcome> answer;
        std::exception_ptr failure;
        try {
            answer = co_await m_services.confirmations.requestConfirmation(rule(), execution->id(), token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (token.isCancelled()) {
            co_await endCancelled(false, showsNotifications, initialStatuses);
            co_return;
        }
        if (failure) {
            // The card could not be shown: the run fails rather than pass for declined.
            RuleExecutionOutcome failed = RuleExecutionOutcome::failed(
                RuleLoggerReason(QStringLiteral("execution_failed")), RuleLoggerErrorInfo::make(failure));
            co_await finishExecution(std::move(failed), false, showsNotifications);
            co_return;
        }
        if (*answer != RuleConfirmationOutcome::confirmed) {
            // Named before it is awaited, like every argument here: this code is the one
            // held on the heap, and a temporary of the co_await expression is destroyed twice.
            RuleExecutionOutcome declined = RuleExecutionOutcome::stopped(RuleLoggerReason(
                *answer == RuleConfirmationOutcome::cancelled ? QStringLiteral("confirmation_cancelled")
                                                              : QStringLiteral("confirmation_timed_out")));
            co_await finishExecution(std::move(declined), false, false);
            co_return;
        }
    } else if (showsNotifications) {
        m_services.presenter.showStatus(execution->id(), rule().id,
                                        localizedAppString(QStringLiteral("rule.execution-status.started"),
                                                           QStringLiteral("Rule Started"),
                                                           AppStringTable::AppUI),
                                        rule().title, QString());
    }

    const RuleInterruptionOutcome probe = [execution] {
        return execution->interruptionOutcome();
    };
    RuleExecutionStatusUpdateQueue& queue = m_services.statusQueue;
    const bool publishes = m_phase == Phase::acting;
    const QUuid ruleID = rule().id;
    const QUuid executionID = execution->id();
    const RuleRunActivityReport report = [&queue, publishes, ruleID,
                                          executionID](std::optional<RuleExecutionActivityPhase> phase,
                                                       RuleExecutionItemID item,
                                                       RuleExecutionItemStatus status) -> QCoro::Task<void> {
        if (publishes) {
            queue.enqueueItemStatus(ruleID, executionID, phase, item, status);
        }
        co_return;
    };
    RuleExecutor::RunEnding ending = co_await m_services.executor.run(
        execution->rule(), execution->event(), executionID, execution->actionOutputContext(), initialStatuses,
        passedConditionNodeIDs, token, probe, report);
    RuleExecutionOutcome outcome = ending.outcome.value_or(cancelledWith("cancelled"));
    switch (ending.kind) {
    case RuleExecutor::RunEnding::Kind::walked:
        m_itemStatuses = std::move(ending.itemStatuses);
        if (initialFailure && !ending.stoppedByAction) {
            outcome = RuleExecutionOutcome::failed(RuleLoggerReason{QStringLiteral("execution_failed"), {}},
                                                   initialFailure);
        }
        break;
    case RuleExecutor::RunEnding::Kind::interrupted:
        m_itemStatuses = std::move(ending.itemStatuses);
        break;
    case RuleExecutor::RunEnding::Kind::taskCancelled:
        co_await endCancelled(true, showsNotifications, initialStatuses);
        co_return;
    }
    co_await finishExecution(std::move(outcome), true, showsNotifications);
}

QString RuleRun::resultCardTitle(const RuleExecutionOutcome& outcome) {
    switch (outcome.outcomeCase()) {
    case RuleExecutionOutcome::Case::succeeded:
        return localizedAppString(QStringLiteral("rule.execution-status.completed"),
                                  QStringLiteral("Rule Completed"), AppStringTable::AppUI);
    case RuleExecutionOutcome::Case::completedWithErrors:
        return localizedAppString(QStringLiteral("rule.execution-status.completed-with-errors"),
                                  QStringLiteral("Rule Completed with Errors"), AppStringTable::AppUI);
    case RuleExecutionOutcome::Case::failed:
        return localizedAppString(QStringLiteral("rule.execution-status.failed"),
                                  QStringLiteral("Rule Failed"), AppStringTable::AppUI);
    case RuleExecutionOutcome::Case::stopped:
        return localizedAppString(QStringLiteral("rule.execution-status.stopped"),
                                  QStringLiteral("Rule Stopped"), AppStringTable::AppUI);
    case RuleExecutionOutcome::Case::cancelled:
        return localizedAppString(QStringLiteral("rule.execution-status.cancelled"),
                                  QStringLiteral("Rule Cancelled"), AppStringTable::AppUI);
    }
    return {};
}

QString RuleRun::resultCardReason(const RuleExecutionOutcome& outcome) {
    if (outcome.outcomeCase() != RuleExecutionOutcome::Case::failed || !outcome.error()) {
        return {};
    }
    const RuleLoggerErrorInfo& error = *outcome.error();
    return shownFailureMessage(error.stableCode, error.message, error.details).simplified();
}

QCoro::Task<void> RuleRun::finishExecution(RuleExecutionOutcome outcome, bool passedStartGate,
                                           bool showsNotifications) {
    const RuleExecutionOutcome final = m_execution->complete(outcome);
    if (RuleRuntimeStatus* status = m_host.runtimeStatus(rule().id)) {
        status->lastErrorCode.reset();
        if (final.outcomeCase() == RuleExecutionOutcome::Case::failed && final.error() &&
            final.error()->stableCode) {
            status->lastErrorCode = final.error()->stableCode;
        }
    }
    co_await recordEnd(final);
    if (passedStartGate && showsNotifications) {
        m_services.presenter.showStatus(m_execution->id(), rule().id, resultCardTitle(final), rule().title,
                                        resultCardReason(final));
    }
}

QCoro::Task<RuleExecutionItemStatusMap> RuleRun::currentItemStatuses(RuleExecutionItemStatusMap fallback) {
    auto shown =
        co_await m_services.statusQueue.itemStatusesAfterPendingUpdates(rule().id, m_execution->id());
    co_return shown ? std::move(*shown) : std::move(fallback);
}

QCoro::Task<void> RuleRun::recordInterruptedEnd(RuleExecutionOutcome interruption) {
    m_itemStatuses = co_await currentItemStatuses(m_itemStatuses);
    co_await recordExecutionEnd(std::move(interruption));
}

QCoro::Task<void> RuleRun::recordExecutionEnd(RuleExecutionOutcome outcome) {
    const RuleExecutionOutcome final = m_execution->complete(outcome);
    co_await recordEnd(final);
}

QCoro::Task<void> RuleRun::recordEnd(RuleExecutionOutcome final) {
    m_phase = Phase::ended;
    co_await recordNotReachedItems();
    Clock& clock = m_services.clock;
    const qint64 durationMs = elapsedMilliseconds(m_execution->continuousStart(), clock.continuousNow());
    RuleLoggerEntry entry{
        clock.now(), m_execution->id(), RuleLoggerEventType::executionFinished,
        reference(), std::nullopt,      RuleLoggerExecutionResult::finished(final, durationMs)};
    auto completed = co_await m_services.logger.record(std::move(entry));
    if (isLive() && completed) {
        m_services.statusQueue.enqueueCompletedExecution(std::move(*completed), m_itemStatuses);
    } else {
        m_services.statusQueue.enqueueEndedExecution(rule().id, m_execution->id());
    }
}

QCoro::Task<void> RuleRun::recordNotReachedItems() {
    struct Collected {
        const RuleNode* node;
        const RuleComponentInstance* instance;
        qint64 index;
    };
    std::vector<Collected> collected;
    forEachConfiguredInstance(
        rule().ruleData, [&](const RuleNode& node, const RuleComponentInstance& instance, qint64 index) {
            const auto found = m_itemStatuses.constFind(RuleExecutionItemID{node.id, instance.id});
            if (found != m_itemStatuses.cend() && *found == RuleExecutionItemStatus::notReached) {
                collected.push_back({&node, &instance, index});
            }
        });
    for (const Collected& item : collected) {
        const QString explanation =
            item.node->kind == RuleNodeKind::trigger     ? QStringLiteral("Trigger did not fire.")
            : item.node->kind == RuleNodeKind::condition ? QStringLiteral("Condition was not evaluated.")
                                                         : QStringLiteral("Action was not executed.");
        RuleLoggerDetails details;
        details.insert_or_assign(QStringLiteral("itemStatus"),
                                 RuleLoggerLoggedValue::string(QStringLiteral("not_reached")));
        details.insert_or_assign(QStringLiteral("itemStatusExplanation"),
                                 RuleLoggerLoggedValue::string(explanation));
        const RuleLoggerItem logItem =
            makeRuleLoggerItem(*item.node, *item.instance, item.index, rule(), std::move(details),
                               m_services.catalog, m_services.clock.now());
        co_await record(RuleLoggerEventType::itemStatusChanged, logItem,
                        RuleLoggerExecutionResult::item(RuleExecutionItemStatus::notReached));
    }
}

} // namespace mivo
