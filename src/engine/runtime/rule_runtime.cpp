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
    , m_permissionSignature(dependencies.permissionSignature)
    , m_executionCoordinator(dependencies.clock)
    , m_runServices{dependencies.evaluator,   dependencies.executor,      dependencies.logger,
                    dependencies.statusQueue, dependencies.confirmations, dependencies.presenter,
                    m_executionCoordinator,   dependencies.clock,         m_validator.catalog()} {
    m_lastReloadEnded.set();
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
        });
    m_arming = std::make_unique<RuleArming>(
        RuleArming::Dependencies{m_validator, *m_subscriptionCoordinator, m_statusQueue, dependencies.errors,
                                 std::move(dependencies.permissionSignature)},
        static_cast<RuleArmingHost&>(*this));
}

RuleRuntime::~RuleRuntime() = default;

// MARK: - Rule lists

bool RuleRuntime::hasSameExecutionSnapshot(const AutomationRule& a, const AutomationRule& b) {
    return a.id == b.id && a.startBehavior == b.startBehavior &&
           a.notificationBehavior == b.notificationBehavior && a.ruleData == b.ruleData;
}

bool RuleRuntime::isRuleCurrent(const AutomationRule& rule) const {
    const auto found = m_rulesByID.constFind(rule.id);
    return found != m_rulesByID.cend() && hasSameExecutionSnapshot(**found, rule);
}

std::vector<AutomationRule> RuleRuntime::currentRules() const {
    std::vector<AutomationRule> rules;
    rules.reserve(m_rules.size());
    for (const SharedRule& rule : m_rules) {
        rules.push_back(*rule);
    }
    return rules;
}

RuleRuntime::SharedRules RuleRuntime::shared(std::vector<AutomationRule> rules) {
    SharedRules made;
    made.reserve(rules.size());
    for (AutomationRule& rule : rules) {
        made.push_back(std::make_shared<const AutomationRule>(std::move(rule)));
    }
    return made;
}

bool RuleRuntime::holdsRuleIDsOf(const SharedRules& rules) const {
    return rules.size() == m_rules.size() &&
           std::equal(rules.cbegin(), rules.cend(), m_rules.cbegin(),
                      [](const SharedRule& a, const SharedRule& b) { return a->id == b->id; });
}

QSet<QUuid> RuleRuntime::takeRules(SharedRules rules, bool listChanged) {
    if (holdsRuleIDsOf(rules)) {
        // The same rules in the same order, as after an edit: only a rule under another pointer
        // is compared, and none is removed.
        QSet<QUuid> changed;
        QSet<QUuid> executionChanged;
        for (std::size_t index = 0; index < rules.size(); ++index) {
            const SharedRule& before = m_rules[index];
            const SharedRule& after = rules[index];
            if (before == after) {
                continue;
            }
            if (listChanged && !(*before == *after)) {
                changed.insert(after->id);
            }
            if (!hasSameExecutionSnapshot(*before, *after)) {
                executionChanged.insert(after->id);
            }
            const auto first = m_rulesByID.find(after->id);
            if (first != m_rulesByID.end() && *first == before) {
                *first = after;
            }
        }
        m_executionSnapshotChangedRuleIDs = executionChanged;
        m_executionCoordinator.cancelRuns(executionChanged, cancelledWith("rule_configuration_changed"));
        m_rules = std::move(rules);
        m_executionCoordinator.cancelRunsExcept([this](const QUuid& id) { return m_rulesByID.contains(id); },
                                                cancelledWith("rule_removed"));
        return changed;
    }
    // Rules came, went or moved: what the validities and statuses were found for is gone.
    QHash<QUuid, const AutomationRule*> oldByID;
    QHash<QUuid, const AutomationRule*> newByID;
    oldByID.reserve(qsizetype(m_rules.size()));
    newByID.reserve(qsizetype(rules.size()));
    for (const SharedRule& rule : m_rules) {
        oldByID.insert(rule->id, rule.get());
    }
    for (const SharedRule& rule : rules) {
        newByID.insert(rule->id, rule.get());
    }
    QSet<QUuid> changed;
    QSet<QUuid> executionChanged;
    QSet<QUuid> kept;
    kept.reserve(newByID.size());
    const auto compare = [&](const QUuid& id, const AutomationRule* before, const AutomationRule* after) {
        if (!before || !after) {
            changed.insert(id);
            executionChanged.insert(id);
            return;
        }
        if (before == after) {
            return;
        }
        if (listChanged && !(*before == *after)) {
            changed.insert(id);
        }
        if (!hasSameExecutionSnapshot(*before, *after)) {
            executionChanged.insert(id);
        }
    };
    for (auto it = newByID.cbegin(); it != newByID.cend(); ++it) {
        kept.insert(it.key());
        compare(it.key(), oldByID.value(it.key()), it.value());
    }
    for (auto it = oldByID.cbegin(); it != oldByID.cend(); ++it) {
        if (!newByID.contains(it.key())) {
            compare(it.key(), it.value(), nullptr);
        }
    }
    m_executionSnapshotChangedRuleIDs = executionChanged;
    // A removed rule's runs end with "rule_removed": only the rules that stay get the change
    // request, while every changed rule, removed ones included, has its statuses cleared.
    m_executionCoordinator.cancelRuns(executionChanged & kept, cancelledWith("rule_configuration_changed"));
    m_rules = std::move(rules);
    m_rulesByID.clear();
    m_rulesByID.reserve(qsizetype(m_rules.size()));
    m_positionsByRuleID.clear();
    m_positionsByRuleID.reserve(qsizetype(m_rules.size()));
    for (qsizetype position = 0; position < qsizetype(m_rules.size()); ++position) {
        const SharedRule& rule = m_rules[std::size_t(position)];
        if (!m_rulesByID.contains(rule->id)) {
            m_rulesByID.insert(rule->id, rule);
        }
        m_positionsByRuleID.insert(rule->id, position);
    }
    m_executionCoordinator.cancelRunsExcept(kept, cancelledWith("rule_removed"));
    m_arming->keepOnly(kept);
    return changed;
}

std::optional<QSet<QUuid>> RuleRuntime::takeEditedRules(const SharedRules& edited) {
    // Each id held once has one place, which the edit takes.
    if (m_positionsByRuleID.size() != qsizetype(m_rules.size())) {
        return std::nullopt;
    }
    std::vector<std::size_t> positions;
    positions.reserve(edited.size());
    for (const SharedRule& rule : edited) {
        const auto position = m_positionsByRuleID.constFind(rule->id);
        if (position == m_positionsByRuleID.cend()) {
            return std::nullopt;
        }
        positions.push_back(std::size_t(*position));
    }
    QSet<QUuid> changed;
    QSet<QUuid> executionChanged;
    for (std::size_t index = 0; index < edited.size(); ++index) {
        SharedRule& held = m_rules[positions[index]];
        const SharedRule& after = edited[index];
        if (held == after) {
            continue;
        }
        if (!(*held == *after)) {
            changed.insert(after->id);
        }
        if (!hasSameExecutionSnapshot(*held, *after)) {
            executionChanged.insert(after->id);
        }
        held = after;
        m_rulesByID.insert(after->id, after);
    }
    m_executionSnapshotChangedRuleIDs = executionChanged;
    m_executionCoordinator.cancelRuns(executionChanged, cancelledWith("rule_configuration_changed"));
    return changed;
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

QCoro::Task<AsyncEvent> RuleRuntime::takeReloadTurn() {
    const AsyncEvent previous = std::exchange(m_lastReloadEnded, AsyncEvent());
    const AsyncEvent ended = m_lastReloadEnded;
    co_await previous.wait();
    co_return ended;
}

QCoro::Task<bool> RuleRuntime::applyInTurn(RuleArming::Request request) {
    AsyncEvent ended = co_await takeReloadTurn();
    bool applied = false;
    try {
        applied = co_await m_arming->apply(std::move(request));
    } catch (...) {
        ended.set();
        throw;
    }
    ended.set();
    co_return applied;
}

QCoro::Task<bool> RuleRuntime::reload(std::vector<AutomationRule> rules) {
    return applyInTurn({shared(std::move(rules))});
}

QCoro::Task<bool> RuleRuntime::reload(std::vector<AutomationRule> rules, RuleStoreValidity validity) {
    return applyInTurn({shared(std::move(rules)), std::optional(std::move(validity))});
}

QCoro::Task<bool> RuleRuntime::reloadShared(SharedAutomationRules rules,
                                            std::optional<RuleStoreValidity> validity) {
    return applyInTurn({std::move(rules), std::move(validity)});
}

QCoro::Task<bool> RuleRuntime::reloadCurrentRules() {
    AsyncEvent ended = co_await takeReloadTurn();
    bool applied = true;
    try {
        // The rules and permission states of this turn, not of the moment it was asked for: a
        // reload asked for during the first one would otherwise take the rules from before it.
        const std::optional<QString> loaded = m_arming->loadedPermissionSignature();
        if (!loaded || !m_permissionSignature || *loaded != m_permissionSignature()) {
            // Named before it is awaited: GCC 12 destroys a temporary of a co_await expression twice.
            RuleArming::Request request{m_rules};
            applied = co_await m_arming->apply(std::move(request));
        }
    } catch (...) {
        ended.set();
        throw;
    }
    ended.set();
    co_return applied;
}

QCoro::Task<bool> RuleRuntime::rearmChangedSharedRules(SharedAutomationRules rules,
                                                       QHash<QUuid, bool> validity) {
    return applyInTurn({std::move(rules), std::nullopt, std::move(validity)});
}

QCoro::Task<void> RuleRuntime::applyChangedRules(std::vector<AutomationRule> rules,
                                                 QHash<QUuid, bool> validity) {
    return applyChangedSharedRules(shared(std::move(rules)), std::move(validity));
}

QCoro::Task<void> RuleRuntime::applyChangedSharedRules(SharedAutomationRules rules,
                                                       QHash<QUuid, bool> validity) {
    if (!m_isStopping) {
        m_arming->indexChangedRules(std::move(rules), validity);
    }
    co_return;
}

QCoro::Task<bool> RuleRuntime::applyEditedSharedRules(SharedAutomationRules edited,
                                                      QHash<QUuid, bool> validity) {
    co_return !m_isStopping && m_arming->indexEditedRules(edited, validity);
}

QCoro::Task<bool> RuleRuntime::rearmEditedSharedRules(SharedAutomationRules edited,
                                                      QHash<QUuid, bool> validity) {
    return applyInTurn({std::move(edited), std::nullopt, std::move(validity), true});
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

void RuleRuntime::applyClearStatuses(QSet<QUuid> ruleIDs) { m_statusQueue.enqueueClearStatuses(ruleIDs); }

QCoro::Task<void> RuleRuntime::providerStreamEnded(RuleComponentKey componentKey,
                                                   std::optional<RuleTriggerReconcileFailure> failure) {
    if (!m_isStopping && failure) {
        m_arming->providerStreamEnded(componentKey, *failure);
    }
    co_return;
}

QCoro::Task<void> RuleRuntime::stop() {
    m_isStopping = true;
    m_rules.clear();
    m_rulesByID.clear();
    m_positionsByRuleID.clear();
    m_arming->clear();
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
