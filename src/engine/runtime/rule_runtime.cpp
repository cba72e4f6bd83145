#include "engine/runtime/rule_runtime.h"

#include "engine/logging/rule_logger.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "platform/bounded_wait.h"
#include "platform/cancellation_token.h"

#include <QCoreApplication>
#include <algorithm>

namespace mivo {

namespace {

using namespace std::chrono_literals;

RuleExecutionOutcome cancelledWith(const char* code) {
    return RuleExecutionOutcome::cancelled(RuleLoggerReason{QString::fromLatin1(code), {}});
}

} // namespace

RuleRuntime::RuleRuntime(Dependencies dependencies)
    : m_triggerRegistry(dependencies.triggerRegistry)
    , m_validator(std::move(dependencies.validator))
    , m_logger(dependencies.logger)
    , m_statusQueue(dependencies.statusQueue)
    , m_clock(dependencies.clock)
    , m_firstPermissionRefresh(std::move(dependencies.firstPermissionRefresh))
    , m_executionCoordinator(dependencies.clock)
    , m_runServices{dependencies.evaluator,   dependencies.executor,      dependencies.logger,
                    dependencies.statusQueue, dependencies.confirmations, dependencies.presenter,
                    m_executionCoordinator,   dependencies.clock,         m_validator.catalog()} {
    const std::weak_ptr<RuleStoreRuntime> weak = weakReference();
    m_subscriptionCoordinator = std::make_unique<SubscriptionCoordinator>(
        m_triggerRegistry,
        [weak](RuleTriggerEvent event) -> QCoro::Task<void> {
            if (const auto runtime = weak.lock()) {
                co_await static_cast<RuleRuntime*>(runtime.get())->handleTriggerEvent(std::move(event));
            }
        },
        [weak](RuleComponentKey key,
               std::optional<RuleTriggerReconcileFailure> failure) -> QCoro::Task<void> {
            if (const auto runtime = weak.lock()) {
                co_await static_cast<RuleRuntime*>(runtime.get())
                    ->providerStreamEnded(std::move(key), std::move(failure));
            }
        },
        [weak](RuleComponentKey key) -> QCoro::Task<void> {
            if (const auto runtime = weak.lock()) {
                auto* self = static_cast<RuleRuntime*>(runtime.get());
                if (!self->m_isStopping) {
                    co_await self->m_arming->providerAskedForUpdate(std::move(key));
                }
            }
        });
    m_arming = std::make_unique<RuleArming>(
        RuleArming::Dependencies{m_validator, *m_subscriptionCoordinator, m_statusQueue, dependencies.errors,
                                 std::move(dependencies.permissionSignature)},
        m_held, static_cast<RuleArmingHost&>(*this));
}

RuleRuntime::~RuleRuntime() = default;

// MARK: - Rule lists

bool RuleRuntime::isRuleCurrent(const AutomationRule& rule) const {
    const SharedAutomationRule held = m_held.rule(rule.id);
    return held && HeldRules::runAlike(*held, rule);
}

std::vector<AutomationRule> RuleRuntime::currentRules() const { return copiedRules(m_held.rules()); }

void RuleRuntime::rulesTaken(const HeldRulesChange& change) {
    if (!change.idsChanged) {
        m_executionCoordinator.cancelRuns(change.executionChanged,
                                          cancelledWith("rule_configuration_changed"));
        if (!change.editsOnly) {
            m_executionCoordinator.cancelRunsExcept([this](const QUuid& id) { return m_held.holds(id); },
                                                    cancelledWith("rule_removed"));
        }
        return;
    }
    // A removed rule's runs end with "rule_removed": only the rules that stay get the change
    // request, while every changed rule, removed ones included, has its statuses cleared.
    m_executionCoordinator.cancelRuns(change.executionChanged & change.kept,
                                      cancelledWith("rule_configuration_changed"));
    m_executionCoordinator.cancelRunsExcept(change.kept, cancelledWith("rule_removed"));
}

// MARK: - Arming

QCoro::Task<void> RuleRuntime::awaitFirstPermissionRefresh() {
    if (m_didAwaitPermissions || !m_firstPermissionRefresh) {
        m_didAwaitPermissions = true;
        co_return;
    }
    m_didAwaitPermissions = true;
    auto refresh = m_firstPermissionRefresh();
    co_await awaitBounded<void>(std::move(refresh), m_clock, Clock::Duration(2s));
}

QCoro::Task<void> RuleRuntime::notifyInitialLoadCompleted() {
    co_await m_triggerRegistry.completeInitialLoad();
}

QCoro::Task<RuleStopResult> RuleRuntime::stopRule(QUuid ruleID, std::optional<QUuid> askingExecutionID) {
    // Runs still waiting for their turn to start are stopped before they begin.
    std::erase_if(m_pendingStarts,
                  [&ruleID](const PendingStart& pending) { return pending.rule.id == ruleID; });
    const auto result = m_executionCoordinator.stopRunsOfRule(
        ruleID, askingExecutionID,
        RuleExecutionOutcome::stopped(RuleLoggerReason{QStringLiteral("stopped_by_rule"), {}}));
    // Queued behind the runs' earlier updates, so the stopping display is not overwritten.
    for (const QUuid& executionID : result.stoppedExecutionIDs) {
        m_statusQueue.enqueueMarkExecutionStopping(ruleID, executionID);
    }
    co_return RuleStopResult{int(result.count), result.includesRequester};
}

QCoro::Task<void> RuleRuntime::stopExecution(QUuid ruleID, QUuid executionID) {
    const bool stopped = m_executionCoordinator.stopRun(
        ruleID, executionID,
        RuleExecutionOutcome::stopped(RuleLoggerReason{QStringLiteral("stopped_by_user"), {}}));
    if (stopped) {
        m_statusQueue.enqueueMarkExecutionStopping(ruleID, executionID);
    }
    co_return;
}

void RuleRuntime::applyClearStatuses(UuidSet ruleIDs) { m_statusQueue.enqueueClearStatuses(ruleIDs); }

QCoro::Task<void> RuleRuntime::providerStreamEnded(RuleComponentKey componentKey,
                                                   std::optional<RuleTriggerReconcileFailure> failure) {
    if (!m_isStopping && failure) {
        m_arming->providerStreamEnded(componentKey, *failure);
    }
    co_return;
}

QCoro::Task<void> RuleRuntime::stop() {
    m_isStopping = true;
    m_held.clear();
    m_arming->stop();
    m_pendingStarts.clear();
    m_executionCoordinator.cancelAll(cancelledWith("runtime_shutdown"));
    // Behind every update the runs queued before, so nothing shows up again after the reset.
    m_statusQueue.enqueueReset();
    co_await m_subscriptionCoordinator->stop();
}

QCoro::Task<void> RuleRuntime::shutdown() {
    if (m_isStopping) {
        co_return;
    }
    co_await stop();
    // Cancelled runs record their ends before the providers go (bounded: a run that ignores
    // its cancellation cannot hold up quitting).
    if (m_openRuns > 0) {
        co_await awaitBounded<void>(m_openRunsEnded.wait(), m_clock, Clock::Duration(2s));
    }
    co_await m_subscriptionCoordinator->stop();
    co_await m_triggerRegistry.shutdown();
    co_await m_logger.prepareForReading();
}

// MARK: - Runs

QCoro::Task<void> RuleRuntime::handleTriggerEvent(RuleTriggerEvent event) {
    if (m_isStopping) {
        co_return;
    }
    QList<AutomationRule> rules = m_arming->triggerIndex().rules(event);
    // The last start takes the event itself; the others copy it.
    for (qsizetype i = 0; i < rules.size(); ++i) {
        m_pendingStarts.push_back({std::move(rules[i]), i + 1 < rules.size() ? event : std::move(event)});
    }
    if (QCoreApplication::instance() == nullptr) {
        // No main loop to take turns of.
        while (!m_pendingStarts.empty()) {
            startPendingRun();
        }
    } else if (!m_startTurnTaken) {
        startPendingRun();
    }
}

void RuleRuntime::startPendingRun() {
    if (m_pendingStarts.empty()) {
        return;
    }
    PendingStart pending = std::move(m_pendingStarts.front());
    m_pendingStarts.pop_front();
    const std::weak_ptr<RuleStoreRuntime> weak = weakReference();
    // The turn is taken before the run starts: what the run does up to its first wait may
    // hand the runtime another event.
    if (QCoreApplication::instance() != nullptr) {
        m_startTurnTaken = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (const auto runtime = weak.lock()) {
                    auto* self = static_cast<RuleRuntime*>(runtime.get());
                    self->m_startTurnTaken = false;
                    self->startPendingRun();
                }
            },
            Qt::QueuedConnection);
    }
    // The run's log waits until it reaches its first wait: a hotkey's process starts before
    // the log items of its trigger and first action are built.
    const RuleLogger::Hold logHold(m_logger);
    m_executionCoordinator.start(std::move(pending.rule), std::move(pending.event),
                                 [weak](std::shared_ptr<RuleExecution> execution) -> QCoro::Task<void> {
                                     if (const auto runtime = weak.lock()) {
                                         auto* self = static_cast<RuleRuntime*>(runtime.get());
                                         ++self->m_openRuns;
                                         const auto run = std::make_shared<RuleRun>(
                                             self->m_runServices, static_cast<RuleRunHost&>(*self),
                                             std::move(execution));
                                         co_await run->perform();
                                         if (const auto still = weak.lock()) {
                                             auto* runtime = static_cast<RuleRuntime*>(still.get());
                                             if (--runtime->m_openRuns == 0 && runtime->m_isStopping) {
                                                 runtime->m_openRunsEnded.set();
                                             }
                                         }
                                     }
                                 });
}

} // namespace mivo
