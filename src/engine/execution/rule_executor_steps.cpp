#include "engine/actions/rule_action_execution_error.h"
#include "engine/conditions/rule_condition_instance_evaluation.h"
#include "engine/execution/elapsed_milliseconds.h"
#include "engine/execution/rule_evaluator.h"
#include "engine/execution/rule_executor.h"
#include "engine/execution/rule_executor_walk.h"
#include "engine/execution/rule_log_items.h"
#include "engine/logging/rule_logger.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"

#include <algorithm>

// The steps the walk plugs in: an action instance, the live-status channel its handler reports
// waits through, and the check of a condition node.

namespace mivo {

namespace {

using Value = RuleLoggerLoggedValue;

const QString kHandlerOutcome = QStringLiteral("handlerOutcome");
const QString kItemStatus = QStringLiteral("itemStatus");
const QString kDurationMs = QStringLiteral("durationMs");
const QString kError = QStringLiteral("error");

Value statusText(RuleExecutionItemStatus status) { return Value::string(rawValue(status)); }

/// What a handler's outcome means for the log, the item and the walk.
struct HandlerOutcomeEffect {
    RuleExecutionOutcome logged;
    RuleExecutionItemStatus status;
};

HandlerOutcomeEffect effectOf(const RuleActionOutcome& outcome) {
    switch (outcome.outcomeCase()) {
    case RuleActionOutcome::Case::succeeded:
        return {RuleExecutionOutcome::succeeded(outcome.reason()), RuleExecutionItemStatus::succeeded};
    case RuleActionOutcome::Case::failed:
        return {RuleExecutionOutcome::failed(outcome.reason(), outcome.error()),
                RuleExecutionItemStatus::failed};
    case RuleActionOutcome::Case::stopped:
        return {RuleExecutionOutcome::stopped(outcome.reason()), RuleExecutionItemStatus::stopped};
    case RuleActionOutcome::Case::cancelled:
        break;
    }
    return {RuleExecutionOutcome::cancelled(outcome.reason()), RuleExecutionItemStatus::cancelled};
}

std::optional<QString> explanationOf(const RuleExecutionActivityPhase& phase) {
    switch (phase.phaseCase()) {
    case RuleExecutionActivityPhase::Case::delaying:
        return QStringLiteral("Waiting before continuing.");
    case RuleExecutionActivityPhase::Case::waitingUntil:
        return QStringLiteral("Waiting for the condition.");
    case RuleExecutionActivityPhase::Case::running:
        break;
    }
    return std::nullopt;
}

RuleExecutionItemStatus statusOf(const RuleExecutionActivityPhase& phase) {
    switch (phase.phaseCase()) {
    case RuleExecutionActivityPhase::Case::delaying:
        return RuleExecutionItemStatus::delaying;
    case RuleExecutionActivityPhase::Case::waitingUntil:
        return RuleExecutionItemStatus::waitingUntil;
    case RuleExecutionActivityPhase::Case::running:
        break;
    }
    return RuleExecutionItemStatus::running;
}

enum class StepEnd { returned, interrupted, failed };

// The details of the step's entries, built outside the coroutines: GCC 12 cannot keep the
// array behind an initializer list in a coroutine frame.

RuleLoggerDetails startedDetails() {
    return {{kHandlerOutcome, Value::string(QStringLiteral("pending"))},
            {kItemStatus, statusText(RuleExecutionItemStatus::running)}};
}

RuleLoggerDetails interruptedDetails(qint64 duration, RuleExecutionItemStatus status,
                                     const RuleExecutionOutcome& outcome) {
    RuleLoggerDetails details{{kDurationMs, Value::integer(duration)}, {kItemStatus, statusText(status)}};
    if (outcome.outcomeCase() == RuleExecutionOutcome::Case::failed && outcome.error()) {
        details.emplace(kError, outcome.error()->logDetails());
    }
    return details;
}

RuleLoggerErrorInfo actionErrorInfo(const std::exception_ptr& error, const RuleComponentInstance& instance) {
    return RuleLoggerErrorInfo::make(error).addingDetails(
        {{QStringLiteral("operation"), Value::string(instance.key.rawValue())}});
}

RuleLoggerDetails errorDetails(qint64 duration, const RuleLoggerErrorInfo& error) {
    return {{kHandlerOutcome, Value::string(QStringLiteral("error"))},
            {kDurationMs, Value::integer(duration)},
            {kError, error.logDetails()},
            {kItemStatus, statusText(RuleExecutionItemStatus::failed)}};
}

RuleLoggerDetails returnedDetails(qint64 duration, const RuleActionExecutionResult& result,
                                  RuleExecutionItemStatus status) {
    RuleLoggerDetails details{{kHandlerOutcome, Value::string(QStringLiteral("returned"))},
                              {kDurationMs, Value::integer(duration)}};
    for (const auto& [key, value] : result.logDetails) {
        details.insert_or_assign(key, value);
    }
    if (!result.outputs.empty()) {
        QStringList keys;
        for (const auto& [key, value] : result.outputs) {
            keys.append(key);
        }
        std::sort(keys.begin(), keys.end());
        Value::Array texts;
        for (const QString& key : keys) {
            texts.push_back(Value::string(key));
        }
        details.insert_or_assign(QStringLiteral("outputKeys"), Value::array(std::move(texts)));
    }
    if (result.outcome.outcomeCase() == RuleActionOutcome::Case::failed && result.outcome.error()) {
        details.insert_or_assign(kError, result.outcome.error()->logDetails());
    }
    details.insert_or_assign(kItemStatus, statusText(status));
    return details;
}

RuleLoggerDetails activityDetails(const RuleExecutionActivityPhase& phase, RuleExecutionItemStatus status) {
    RuleLoggerDetails details{{kItemStatus, statusText(status)},
                              {QStringLiteral("activity"), loggedActivity(phase)}};
    if (const auto explanation = explanationOf(phase)) {
        details.emplace(QStringLiteral("itemStatusExplanation"), Value::string(*explanation));
    }
    return details;
}

RuleLoggerDetails interruptionDetails(const RuleExecutionOutcome& outcome, RuleExecutionItemStatus status) {
    const bool byRequest = outcome.outcomeCase() == RuleExecutionOutcome::Case::stopped ||
                           outcome.outcomeCase() == RuleExecutionOutcome::Case::cancelled;
    const QString explanation = byRequest ? RuleLoggerReason::localizedText(outcome.reason().code)
                                          : QStringLiteral("Execution was interrupted.");
    RuleLoggerDetails details{{kItemStatus, statusText(status)}};
    if (!explanation.isEmpty()) {
        details.emplace(QStringLiteral("itemStatusExplanation"), Value::string(explanation));
    }
    return details;
}

} // namespace

QCoro::Task<RuleExecutor::ActionEnding> RuleExecutor::executeAction(WalkPointer walk, const RuleNode* node,
                                                                    size_t position, Store store,
                                                                    CancellationToken token) const {
    const RuleComponentInstance& instance = node->instances[position];
    const RuleExecutionItemID item{node->id, instance.id};
    const qint64 index = qint64(position) + 1;
    const Clock::Duration startedAt = m_clock.continuousNow();
    // The step's start and end entries are built on the logger's thread, in turn, from the
    // walk's own copy of the rule and a copy of the catalogue (a shared handle, which may outlive
    // the executor; see RuleLogger::recordLater); their items share their texts: the first one
    // built makes them.
    const auto texts = std::make_shared<std::optional<RuleLoggerItemTexts>>();
    const auto recordStep = [&](RuleLoggerEventType type, RuleLoggerDetails details,
                                RuleLoggerExecutionResult result) {
        m_logger.recordLater([walk, node, position, index, texts, catalog = m_actionRegistry.catalog(),
                              now = m_clock.now(), type, details = std::move(details),
                              result = std::move(result)] {
            return RuleLoggerEntry{now,
                                   *walk->executionID,
                                   type,
                                   RuleLoggerRuleReference{walk->rule.id, walk->rule.title},
                                   makeRuleLoggerItem(*node, node->instances[position], index, walk->rule,
                                                      details, catalog, now, *texts),
                                   result};
        });
    };

    if (walk->executionID) {
        // Handed over once the run's start reaches its first wait, when that is still to come
        // (see RuleLogger::Hold): the action starts before its item is built.
        recordStep(RuleLoggerEventType::actionStarted, startedDetails(),
                   RuleLoggerExecutionResult::running());
    }
    walk->recorder->assign(item, RuleExecutionItemStatus::running);
    // Named: GCC 12 destroys a temporary made inside a co_await expression twice.
    const std::optional<RuleExecutionActivityPhase> runningPhase = RuleExecutionActivityPhase::running();
    co_await walk->reportActivity(runningPhase, item, RuleExecutionItemStatus::running);

    std::optional<RuleActionExecutionResult> returned;
    std::exception_ptr error;
    StepEnd end = StepEnd::returned;
    qint64 duration = 0;
    try {
        token.throwIfCancelled();
        RuleTypedConfiguration configuration = co_await m_actionRegistry.prepareAction(instance, walk->rule);
        const auto handler = m_actionRegistry.handlersByKey().find(instance.key);
        if (handler == m_actionRegistry.handlersByKey().end() || !handler->second) {
            throw RuleActionExecutionError::handlerUnavailable(instance.key);
        }
        RuleActionContext context{
            .rule = walk->rule,
            .action = RuleActionRuntime{instance.id},
            .configuration = std::move(configuration),
            .event = walk->event,
            .executionID = walk->executionID,
            .commonVariableResolver = m_actionRegistry.commonVariableResolver(),
            .actionOutputs = store,
            .reportActivity = itemActivityReporter(walk, node, position),
            .catalog = m_actionRegistry.catalog(),
            .permissions = m_actionRegistry.permissions(),
            .cancellation = token,
            .now = [clock = &m_clock] { return clock->now(); },
        };
        RuleActionExecutionResult result = co_await handler->second->execute(std::move(context));
        m_actionRegistry.validateOutputs(result.outputs, instance,
                                         result.outcome.outcomeCase() == RuleActionOutcome::Case::succeeded);
        store->record(result.outputs, node->id, instance.id);
        returned = std::move(result);
        duration = elapsedMilliseconds(startedAt, m_clock.continuousNow());
        token.throwIfCancelled();
    } catch (const CancellationError&) {
        end = StepEnd::interrupted;
    } catch (const RuleExecutionCancelled&) {
        throw;
    } catch (const RuleExecutionStopped&) {
        throw;
    } catch (const RuleExecutionFailure&) {
        throw;
    } catch (...) {
        end = StepEnd::failed;
        error = std::current_exception();
    }
    if (!returned) {
        duration = elapsedMilliseconds(startedAt, m_clock.continuousNow());
    }

    // A handler that returned before the run was stopped did its work: its item keeps the
    // handler's own outcome, and the walk still unwinds for the stop below.
    if (end == StepEnd::interrupted && !returned) {
        const RuleExecutionOutcome outcome = walk->interruption();
        const RuleExecutionItemStatus status = interruptionStatus(outcome);
        if (walk->executionID) {
            recordStep(RuleLoggerEventType::actionFinished, interruptedDetails(duration, status, outcome),
                       RuleLoggerExecutionResult::finished(outcome, duration));
        }
        walk->recorder->assign(item, status);
        co_await walk->reportActivity(std::nullopt, item, status);
        throw CancellationError();
    }

    if (end == StepEnd::failed) {
        const RuleLoggerErrorInfo errorInfo = actionErrorInfo(error, instance);
        if (walk->executionID) {
            recordStep(RuleLoggerEventType::actionFinished, errorDetails(duration, errorInfo),
                       RuleLoggerExecutionResult::finished(
                           RuleExecutionOutcome::failed({QStringLiteral("action_failed"), {}}, errorInfo),
                           duration));
        }
        walk->recorder->assign(item, RuleExecutionItemStatus::failed);
        co_await walk->reportActivity(std::nullopt, item, RuleExecutionItemStatus::failed);
        throw RuleExecutionFailure(errorInfo, walk->recorder->itemStatuses(), false);
    }

    const RuleActionOutcome& outcome = returned->outcome;
    const HandlerOutcomeEffect effect = effectOf(outcome);
    if (walk->executionID) {
        recordStep(RuleLoggerEventType::actionFinished, returnedDetails(duration, *returned, effect.status),
                   RuleLoggerExecutionResult::finished(effect.logged, duration));
    }
    walk->recorder->assign(item, effect.status);
    co_await walk->reportActivity(std::nullopt, item, effect.status);
    if (end == StepEnd::interrupted) {
        throw CancellationError();
    }

    switch (outcome.outcomeCase()) {
    case RuleActionOutcome::Case::succeeded:
        co_return ActionEnding{};
    case RuleActionOutcome::Case::failed:
        if (outcome.continuation() == RuleActionOutcome::FailureContinuation::continueExecution) {
            co_return ActionEnding{ActionEnding::Kind::nextWithErrors, std::nullopt};
        }
        throw RuleExecutionFailure(outcome.error(), walk->recorder->itemStatuses(),
                                   outcome.continuation() ==
                                       RuleActionOutcome::FailureContinuation::stopExecution);
    case RuleActionOutcome::Case::stopped:
        if (outcome.scope() == RuleActionOutcome::StopScope::action) {
            co_return ActionEnding{ActionEnding::Kind::nextWithStopReason, outcome.reason()};
        }
        if (outcome.scope() == RuleActionOutcome::StopScope::flow) {
            co_return ActionEnding{ActionEnding::Kind::endNode, outcome.reason()};
        }
        throw RuleExecutionStopped(outcome.reason(), walk->recorder->itemStatuses());
    case RuleActionOutcome::Case::cancelled:
        break;
    }
    throw RuleExecutionCancelled(outcome.reason(), walk->recorder->itemStatuses());
}

std::function<QCoro::Task<void>(RuleExecutionActivityPhase)>
RuleExecutor::itemActivityReporter(WalkPointer walk, const RuleNode* node, size_t position) const {
    return [this, walk = std::move(walk), node, position](RuleExecutionActivityPhase phase) {
        return reportItemActivity(walk, node, position, std::move(phase));
    };
}

QCoro::Task<void> RuleExecutor::reportItemActivity(WalkPointer walk, const RuleNode* node, size_t position,
                                                   RuleExecutionActivityPhase phase) const {
    const RuleComponentInstance& instance = node->instances[position];
    const RuleExecutionItemStatus status = statusOf(phase);
    const bool changed = walk->recorder->setStatus(status, node->id, instance.id);
    if (changed && walk->executionID) {
        co_await record(walk, RuleLoggerEventType::itemStatusChanged,
                        makeRuleLoggerItem(*node, instance, qint64(position) + 1, walk->rule,
                                           activityDetails(phase, status), m_actionRegistry.catalog(),
                                           m_clock.now()),
                        RuleLoggerExecutionResult::item(status));
    }
    const std::optional<RuleExecutionActivityPhase> reported = std::move(phase);
    co_await walk->reportActivity(reported, RuleExecutionItemID{node->id, instance.id}, status);
}

QCoro::Task<bool> RuleExecutor::conditionsMatch(WalkPointer walk, const RuleNode* node, Store store,
                                                CancellationToken token) const {
    const bool matchesAny = node->conditionMatchMode == RuleConditionMatchMode::or_;
    for (size_t position = 0; position < node->instances.size(); ++position) {
        const RuleComponentInstance& instance = node->instances[position];
        if (instance.key.isUnselected()) {
            continue;
        }
        const RuleExecutionItemID item{node->id, instance.id};
        const qint64 index = qint64(position) + 1;
        const Clock::Duration startedAt = m_clock.continuousNow();
        token.throwIfCancelled();
        if (walk->executionID) {
            co_await record(walk, RuleLoggerEventType::itemStatusChanged,
                            makeRuleLoggerItem(*node, instance, index, walk->rule,
                                               activityDetails(RuleExecutionActivityPhase::running(),
                                                               RuleExecutionItemStatus::running),
                                               m_actionRegistry.catalog(), m_clock.now()),
                            RuleLoggerExecutionResult::item(RuleExecutionItemStatus::running));
        }
        walk->recorder->assign(item, RuleExecutionItemStatus::running);
        // Named: GCC 12 destroys a temporary made inside a co_await expression twice.
        const std::optional<RuleExecutionActivityPhase> runningPhase = RuleExecutionActivityPhase::running();
        co_await walk->reportActivity(runningPhase, item, RuleExecutionItemStatus::running);

        // Made outside the co_await: GCC 12 and temporaries inside one, as above.
        auto pending =
            evaluateConditionInstance(m_conditionRegistry, instance, walk->rule, walk->event, store, token);
        const RuleConditionInstanceOutcome evaluated = co_await std::move(pending);
        const std::exception_ptr& handlerError = evaluated.error;
        const std::optional<RuleConditionEvaluationDetails>& details = evaluated.details;
        const bool interrupted = evaluated.interrupted;

        if (interrupted) {
            const RuleExecutionOutcome outcome = walk->interruption();
            const RuleExecutionItemStatus status = interruptionStatus(outcome);
            if (walk->executionID) {
                co_await record(walk, RuleLoggerEventType::itemStatusChanged,
                                makeRuleLoggerItem(*node, instance, index, walk->rule,
                                                   interruptionDetails(outcome, status),
                                                   m_actionRegistry.catalog(), m_clock.now()),
                                RuleLoggerExecutionResult::item(status));
            }
            walk->recorder->assign(item, status);
            co_await walk->reportActivity(std::nullopt, item, status);
            throw CancellationError();
        }

        if (handlerError) {
            walk->recorder->assign(item, RuleExecutionItemStatus::failed);
            co_await walk->reportActivity(std::nullopt, item, RuleExecutionItemStatus::failed);
            const RuleConditionEvaluation evaluation = RuleConditionEvaluation::make(
                *node, instance, index, walk->rule, RuleConditionEvaluationDetails::handlerFailed(),
                handlerError, elapsedMilliseconds(startedAt, m_clock.continuousNow()));
            std::optional<RuleLoggerErrorInfo> errorInfo = RuleEvaluator::evaluateCondition(evaluation);
            if (!errorInfo) {
                errorInfo = RuleLoggerErrorInfo::make(handlerError);
            }
            co_await logConditionEvaluation(evaluation, walk, walk->recorder->itemStatuses());
            throw RuleExecutionFailure(std::move(errorInfo), walk->recorder->itemStatuses(), false);
        }

        const bool passed = details->passed;
        const RuleExecutionItemStatus status =
            passed ? RuleExecutionItemStatus::succeeded : RuleExecutionItemStatus::skipped;
        walk->recorder->assign(item, status);
        co_await walk->reportActivity(std::nullopt, item, status);
        const RuleConditionEvaluation evaluation =
            RuleConditionEvaluation::make(*node, instance, index, walk->rule, *details, nullptr,
                                          elapsedMilliseconds(startedAt, m_clock.continuousNow()));
        co_await logConditionEvaluation(evaluation, walk, walk->recorder->itemStatuses());
        if (passed == matchesAny) {
            co_return passed;
        }
    }
    co_return !matchesAny;
}

QCoro::Task<void> RuleExecutor::logConditionEvaluation(RuleConditionEvaluation evaluation, WalkPointer walk,
                                                       RuleExecutionItemStatusMap itemStatuses) const {
    if (!walk->executionID) {
        co_return;
    }
    co_await record(walk, RuleLoggerEventType::conditionEvaluated,
                    RuleEvaluator::conditionLogItem(evaluation, walk->rule, itemStatuses,
                                                    m_actionRegistry.catalog(), m_clock.now()),
                    RuleEvaluator::conditionLogResult(evaluation));
}

} // namespace mivo
