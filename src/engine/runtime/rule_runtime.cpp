#include "engine/runtime/rule_runtime.h"

#include "engine/confirmation/rule_execution_confirmation_presenter.h"
#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/execution/elapsed_milliseconds.h"
#include "engine/execution/rule_log_items.h"
#include "engine/log_presentation/coded_failure_sentences.h"
#include "engine/logging/rule_logger.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "model/configurations/rule_raw_values.h"
#include "platform/bounded_wait.h"
#include "platform/cancellation_token.h"
#include "shared/error_reporter.h"
#include "shared/localization.h"
#include "store/handled_error_report.h"

#include <QCoreApplication>
#include <algorithm>

namespace mivo {

namespace {

using namespace std::chrono_literals;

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

/// Whether a rule with `keys` hears some trigger: a key whose provider is active and that no
/// failure of the last reconcile concerns (a provider may serve some of its keys only).
bool listensThrough(const QList<RuleTriggerSubscriptionKey>& keys,
                    const QSet<RuleComponentKey>& activeComponentKeys,
                    const QList<RuleTriggerReconcileFailure>& failures) {
    return std::any_of(keys.begin(), keys.end(), [&](const RuleTriggerSubscriptionKey& key) {
        return activeComponentKeys.contains(key.componentKey) &&
               std::none_of(
                   failures.begin(), failures.end(),
                   [&](const RuleTriggerReconcileFailure& failure) { return failure.concerns(key); });
    });
}

} // namespace

/// One run as the runtime carries it from its opening to its end.
struct RuleRuntime::Run {
    std::shared_ptr<RuleExecution> execution;
    RuleExecutionItemStatusMap itemStatuses;
    bool statusPublished = false;

    const AutomationRule& rule() const { return execution->rule(); }
    RuleLoggerRuleReference reference() const { return {rule().id, rule().title}; }
};

RuleRuntime::RuleRuntime(Dependencies dependencies)
    : m_triggerRegistry(dependencies.triggerRegistry)
    , m_evaluator(dependencies.evaluator)
    , m_executor(dependencies.executor)
    , m_validator(std::move(dependencies.validator))
    , m_logger(dependencies.logger)
    , m_statusQueue(dependencies.statusQueue)
    , m_confirmations(dependencies.confirmations)
    , m_presenter(dependencies.presenter)
    , m_clock(dependencies.clock)
    , m_errors(dependencies.errors)
    , m_firstPermissionRefresh(std::move(dependencies.firstPermissionRefresh))
    , m_permissionSignature(std::move(dependencies.permissionSignature))
    , m_executionCoordinator(dependencies.clock) {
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

RuleRuntime::SharedRules RuleRuntime::enabledRules() const {
    SharedRules enabled;
    std::copy_if(m_rules.begin(), m_rules.end(), std::back_inserter(enabled),
                 [](const SharedRule& rule) { return rule->isEnabled; });
    return enabled;
}

bool RuleRuntime::holdsRuleIDsOf(const SharedRules& rules) const {
    return rules.size() == m_rules.size() &&
           std::equal(rules.cbegin(), rules.cend(), m_rules.cbegin(),
                      [](const SharedRule& a, const SharedRule& b) { return a->id == b->id; });
}

QSet<QUuid> RuleRuntime::cancelExecutionsForChangedRules(SharedRules rules, bool listChanged) {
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
    m_armingIsComplete = false;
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
    for (auto it = m_statusesByRuleID.begin(); it != m_statusesByRuleID.end();) {
        it = kept.contains(it.key()) ? std::next(it) : m_statusesByRuleID.erase(it);
    }
    for (auto it = m_validityByRuleID.begin(); it != m_validityByRuleID.end();) {
        it = kept.contains(it.key()) ? std::next(it) : m_validityByRuleID.erase(it);
    }
    return changed;
}

RuleValidationResult RuleRuntime::validate(const AutomationRule& rule,
                                           const QSet<QUuid>& knownRuleIDs) const {
    return m_validator.validate(rule, knownRuleIDs);
}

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

QCoro::Task<bool> RuleRuntime::reload(std::vector<AutomationRule> rules) {
    return reloadTaking(shared(std::move(rules)), std::nullopt);
}

QCoro::Task<bool> RuleRuntime::reload(std::vector<AutomationRule> rules, RuleStoreValidity validity) {
    return reloadTaking(shared(std::move(rules)), std::optional(std::move(validity)));
}

QCoro::Task<bool> RuleRuntime::reloadShared(SharedAutomationRules rules,
                                            std::optional<RuleStoreValidity> validity) {
    return reloadTaking(std::move(rules), std::move(validity));
}

QCoro::Task<bool> RuleRuntime::reloadTaking(SharedRules taken, std::optional<RuleStoreValidity> validity) {
    AsyncEvent ended = co_await takeReloadTurn();
    bool applied = false;
    try {
        applied = co_await reloadInTurn(std::move(taken), std::move(validity));
    } catch (...) {
        ended.set();
        throw;
    }
    ended.set();
    co_return applied;
}

QCoro::Task<bool> RuleRuntime::reloadCurrentRules() {
    AsyncEvent ended = co_await takeReloadTurn();
    bool applied = true;
    try {
        // The rules and permission states of this turn, not of the moment it was asked for: a
        // reload asked for during the first one would otherwise take the rules from before it.
        if (!m_loadedPermissionSignature || !m_permissionSignature ||
            *m_loadedPermissionSignature != m_permissionSignature()) {
            applied = co_await reloadInTurn(m_rules, std::nullopt);
        }
    } catch (...) {
        ended.set();
        throw;
    }
    ended.set();
    co_return applied;
}

std::vector<bool> RuleRuntime::validities(const SharedRules& enabled, const QSet<QUuid>& knownRuleIDs,
                                          bool sameContext, const QSet<QUuid>* storeValid) {
    std::vector<bool> valid(enabled.size(), true);
    std::vector<std::size_t> dueAt;
    std::vector<const AutomationRule*> due;
    for (std::size_t index = 0; index < enabled.size(); ++index) {
        const SharedRule& rule = enabled[index];
        const auto known = m_validityByRuleID.constFind(rule->id);
        if (sameContext && known != m_validityByRuleID.cend() &&
            (known->rule == rule || known->rule->ruleData == rule->ruleData)) {
            valid[index] = known->isValid;
        } else if (storeValid && storeValid->contains(rule->id)) {
            m_validityByRuleID.insert(rule->id, KnownValidity{rule, true});
        } else {
            dueAt.push_back(index);
            due.push_back(rule.get());
        }
    }
    const std::vector<RuleValidationResult> results = m_validator.validateEach(due, knownRuleIDs);
    for (std::size_t each = 0; each < dueAt.size(); ++each) {
        const std::size_t index = dueAt[each];
        valid[index] = results[each].isValid();
        m_validityByRuleID.insert(enabled[index]->id, KnownValidity{enabled[index], valid[index]});
    }
    return valid;
}

QCoro::Task<bool> RuleRuntime::reloadInTurn(SharedRules rules,
                                            std::optional<RuleStoreValidity> storeValidity) {
    if (m_isStopping) {
        co_return false;
    }
    co_await awaitFirstPermissionRefresh();
    if (m_isStopping) {
        co_return false;
    }
    // The validation below reads the permission states before the next await.
    std::optional<QString> permissions;
    if (m_permissionSignature) {
        permissions = m_permissionSignature();
    }
    m_loadedPermissionSignature.reset();
    m_armingIsComplete = false;
    if (!m_subscriptionCoordinator->isStopping()) {
        m_subscriptionCoordinator->attachProviderStreams();
    }
    cancelExecutionsForChangedRules(std::move(rules), false);
    const SharedRules enabled = enabledRules();
    QSet<QUuid> knownRuleIDs;
    knownRuleIDs.reserve(qsizetype(m_rules.size()));
    for (const SharedRule& rule : m_rules) {
        knownRuleIDs.insert(rule->id);
    }
    // A validity found before holds while the tree, the permission states and the rule
    // identifiers it was found under stay; without a signature of the states nothing is kept.
    const bool sameContext =
        permissions && m_validityPermissions == permissions && m_validityRuleIDs == knownRuleIDs;
    if (!sameContext) {
        m_validityByRuleID.clear();
    }
    // The store validated these same rules against these identifiers; its findings hold while
    // the permission states are the ones it read.
    const QSet<QUuid>* storeValid = storeValidity && permissions && storeValidity->permissions == *permissions
                                        ? &storeValidity->validRuleIDs
                                        : nullptr;
    QHash<QUuid, bool> validityByRuleID;
    validityByRuleID.reserve(qsizetype(enabled.size()));
    SharedRules valid;
    valid.reserve(enabled.size());
    const std::vector<bool> ruleValidities = validities(enabled, knownRuleIDs, sameContext, storeValid);
    for (std::size_t index = 0; index < enabled.size(); ++index) {
        if (ruleValidities[index]) {
            valid.push_back(enabled[index]);
        }
        validityByRuleID.insert(enabled[index]->id, ruleValidities[index]);
    }
    m_validityPermissions = permissions;
    m_validityRuleIDs = std::move(knownRuleIDs);
    m_triggerIndex = RuleTriggerIndex::build(valid, m_validator.catalog());
    // Queued behind every earlier status update, so a clear never overtakes one.
    m_statusQueue.enqueueClearStatuses(m_executionSnapshotChangedRuleIDs);
    RuleTriggerReconcileResult result;
    try {
        result = co_await m_subscriptionCoordinator->reconcile(m_triggerIndex.allSubscriptionKeys());
    } catch (const CancellationError&) {
        co_return false;
    } catch (...) {
        // The statuses keep what the last complete reload gave them; the caller tries again.
        reportSubscriptionFailure(std::current_exception(), QStringLiteral("reconcile"), std::nullopt);
        co_return false;
    }
    for (const RuleTriggerReconcileFailure& failure : result.failures) {
        reportSubscriptionFailure(std::make_exception_ptr(failure), QStringLiteral("reconcile"),
                                  failure.componentKey());
    }
    rebuildStatuses(enabled, validityByRuleID, result.activeComponentKeys, result.failures);
    // Behind the failures: whoever waits for this arming's answer reads them then.
    m_statusQueue.enqueueTriggersArmed();
    m_loadedPermissionSignature = std::move(permissions);
    m_armingIsComplete = true;
    co_return true;
}

void RuleRuntime::rebuildStatuses(const SharedRules& enabled, const QHash<QUuid, bool>& validityByRuleID,
                                  const QSet<RuleComponentKey>& activeComponentKeys,
                                  const QList<RuleTriggerReconcileFailure>& failures) {
    std::optional<QSet<QUuid>> knownRuleIDs;
    QHash<QUuid, RuleRuntimeStatus> statuses;
    statuses.reserve(qsizetype(enabled.size()));
    QHash<QUuid, RuleTriggerArmingFailure> triggerFailures;
    for (const SharedRule& shared : enabled) {
        const AutomationRule& rule = *shared;
        const auto found = validityByRuleID.constFind(rule.id);
        bool isValid = false;
        if (found != validityByRuleID.cend()) {
            isValid = *found;
        } else {
            if (!knownRuleIDs) {
                knownRuleIDs.emplace();
                for (const SharedRule& each : m_rules) {
                    knownRuleIDs->insert(each->id);
                }
            }
            isValid = validate(rule, *knownRuleIDs).isValid();
        }
        statuses.insert(rule.id, armedStatus(rule, isValid, activeComponentKeys, failures, triggerFailures));
    }
    m_statusesByRuleID = std::move(statuses);
    m_reconcileFailures = failures;
    publishTriggerFailures(std::move(triggerFailures));
}

RuleRuntimeStatus RuleRuntime::armedStatus(const AutomationRule& rule, bool isValid,
                                           const QSet<RuleComponentKey>& activeComponentKeys,
                                           const QList<RuleTriggerReconcileFailure>& failures,
                                           QHash<QUuid, RuleTriggerArmingFailure>& triggerFailures) const {
    // The index's own list (each key once), not a set made for every rule.
    const QList<RuleTriggerSubscriptionKey> ruleKeys = m_triggerIndex.subscriptionKeysByRuleID.value(rule.id);
    RuleRuntimeStatus status = m_statusesByRuleID.value(rule.id, RuleRuntimeStatus{rule.id});
    status.isListening = listensThrough(ruleKeys, activeComponentKeys, failures);
    status.lastErrorCode.reset();
    triggerFailures.remove(rule.id);
    if (!isValid) {
        status.lastErrorCode = QStringLiteral("rule_invalid");
    } else if (!failures.isEmpty()) {
        QList<RuleTriggerReconcileFailure> own;
        for (const RuleTriggerReconcileFailure& failure : failures) {
            if (std::any_of(ruleKeys.begin(), ruleKeys.end(),
                            [&](const RuleTriggerSubscriptionKey& key) { return failure.concerns(key); })) {
                own.append(failure);
            }
        }
        std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) {
            if (a.componentKey().rawValue() != b.componentKey().rawValue()) {
                return a.componentKey().rawValue() < b.componentKey().rawValue();
            }
            return a.code() < b.code();
        });
        if (!own.isEmpty()) {
            status.lastErrorCode = own.first().code();
            triggerFailures.insert(rule.id, armingFailure(own.first()));
        }
    }
    return status;
}

RuleTriggerArmingFailure RuleRuntime::armingFailure(const RuleTriggerReconcileFailure& failure) {
    return RuleTriggerArmingFailure{failure.componentKey().rawValue(), failure.code(), failure.message()};
}

void RuleRuntime::publishTriggerFailures(QHash<QUuid, RuleTriggerArmingFailure> failures) {
    if (failures == m_triggerFailuresByRuleID) {
        return;
    }
    m_triggerFailuresByRuleID = std::move(failures);
    m_statusQueue.enqueueTriggerFailures(m_triggerFailuresByRuleID);
}

QCoro::Task<void> RuleRuntime::applyChangedRules(std::vector<AutomationRule> rules,
                                                 QHash<QUuid, bool> validity) {
    return applyChangedSharedRules(shared(std::move(rules)), std::move(validity));
}

QCoro::Task<void> RuleRuntime::applyChangedSharedRules(SharedAutomationRules rules,
                                                       QHash<QUuid, bool> validity) {
    if (m_isStopping) {
        co_return;
    }
    const QSet<QUuid> changed = cancelExecutionsForChangedRules(std::move(rules), true);
    std::optional<QSet<QUuid>> idSet;
    for (const QUuid& id : changed) {
        const SharedRule rule = m_rulesByID.value(id);
        bool isValid = false;
        if (validity.contains(id)) {
            isValid = validity.value(id);
        } else if (rule) {
            if (!idSet) {
                idSet.emplace();
                for (const SharedRule& each : m_rules) {
                    idSet->insert(each->id);
                }
            }
            isValid = validate(*rule, *idSet).isValid();
        }
        m_triggerIndex.update(rule, id, isValid, m_positionsByRuleID, m_validator.catalog());
    }
    m_statusQueue.enqueueClearStatuses(m_executionSnapshotChangedRuleIDs);
}

bool RuleRuntime::knownValidity(const SharedRule& rule, bool storeFoundValid) {
    const auto known = m_validityByRuleID.constFind(rule->id);
    if (known != m_validityByRuleID.cend() &&
        (known->rule == rule || known->rule->ruleData == rule->ruleData)) {
        return known->isValid;
    }
    // As a reload takes the store's findings: a valid one, never an invalid one (the store
    // checks Shortcut names against the list it read).
    const bool isValid = storeFoundValid || validate(*rule, m_validityRuleIDs).isValid();
    m_validityByRuleID.insert(rule->id, KnownValidity{rule, isValid});
    return isValid;
}

QCoro::Task<bool> RuleRuntime::rearmChangedSharedRules(SharedAutomationRules rules,
                                                       QHash<QUuid, bool> validity) {
    AsyncEvent ended = co_await takeReloadTurn();
    bool applied = false;
    try {
        applied = co_await rearmInTurn(std::move(rules), std::move(validity));
    } catch (...) {
        ended.set();
        throw;
    }
    ended.set();
    co_return applied;
}

QCoro::Task<bool> RuleRuntime::rearmInTurn(SharedRules rules, QHash<QUuid, bool> validity) {
    if (m_isStopping) {
        co_return false;
    }
    std::optional<QString> permissions;
    if (m_permissionSignature) {
        permissions = m_permissionSignature();
    }
    // The validities of the last reload hold for the same rule identifiers under the same
    // permission states; anything else is a reload.
    if (!m_armingIsComplete || permissions != m_loadedPermissionSignature || !holdsRuleIDsOf(rules)) {
        co_return co_await reloadInTurn(std::move(rules), std::nullopt);
    }
    const QSet<QUuid> changed = cancelExecutionsForChangedRules(std::move(rules), true);
    // The components that gained or lost a key: only their providers hear of the change.
    QSet<RuleComponentKey> touched;
    QHash<QUuid, bool> validityByRuleID;
    for (const QUuid& id : changed) {
        const SharedRule rule = m_rulesByID.value(id);
        const bool isValid = rule->isEnabled && knownValidity(rule, validity.value(id, false));
        validityByRuleID.insert(id, isValid);
        const QList<RuleTriggerSubscriptionKey> before = m_triggerIndex.subscriptionKeysByRuleID.value(id);
        m_triggerIndex.update(rule, id, isValid, m_positionsByRuleID, m_validator.catalog());
        const QList<RuleTriggerSubscriptionKey> after = m_triggerIndex.subscriptionKeysByRuleID.value(id);
        for (const RuleTriggerSubscriptionKey& key : before) {
            if (!after.contains(key) && !m_triggerIndex.ruleIDsBySubscriptionKey.contains(key)) {
                touched.insert(key.componentKey);
            }
        }
        for (const RuleTriggerSubscriptionKey& key : after) {
            if (!before.contains(key) && m_triggerIndex.ruleIDsBySubscriptionKey.value(key).size() == 1) {
                touched.insert(key.componentKey);
            }
        }
    }
    // Queued behind every earlier status update, so a clear never overtakes one.
    m_statusQueue.enqueueClearStatuses(m_executionSnapshotChangedRuleIDs);
    QSet<QUuid> restated = changed;
    if (!touched.isEmpty()) {
        RuleTriggerSubscriptionKeySet keys;
        for (auto it = m_triggerIndex.ruleIDsBySubscriptionKey.cbegin();
             it != m_triggerIndex.ruleIDsBySubscriptionKey.cend(); ++it) {
            if (touched.contains(it.key().componentKey)) {
                keys.insert(it.key());
            }
        }
        const QSet<RuleComponentKey> wasActive = m_subscriptionCoordinator->activeKeys() & touched;
        RuleTriggerReconcileResult result;
        try {
            result = co_await m_subscriptionCoordinator->reconcileComponents(touched, std::move(keys));
        } catch (const CancellationError&) {
            m_armingIsComplete = false;
            m_loadedPermissionSignature.reset();
            co_return false;
        } catch (...) {
            // The caller reloads: the statuses keep what they showed.
            m_armingIsComplete = false;
            m_loadedPermissionSignature.reset();
            reportSubscriptionFailure(std::current_exception(), QStringLiteral("reconcile"), std::nullopt);
            co_return false;
        }
        if (m_isStopping) {
            co_return false;
        }
        for (const RuleTriggerReconcileFailure& failure : result.failures) {
            reportSubscriptionFailure(std::make_exception_ptr(failure), QStringLiteral("reconcile"),
                                      failure.componentKey());
        }
        QList<RuleTriggerReconcileFailure> failures;
        QList<RuleTriggerReconcileFailure> previous;
        for (const RuleTriggerReconcileFailure& failure : std::as_const(m_reconcileFailures)) {
            (touched.contains(failure.componentKey()) ? previous : failures).append(failure);
        }
        failures.append(result.failures);
        m_reconcileFailures = std::move(failures);
        // A component that now fails otherwise, or starts or stops serving, changes what each
        // of its rules hears.
        if (previous != result.failures || wasActive != (result.activeComponentKeys & touched)) {
            for (auto it = m_triggerIndex.ruleIDsBySubscriptionKey.cbegin();
                 it != m_triggerIndex.ruleIDsBySubscriptionKey.cend(); ++it) {
                if (touched.contains(it.key().componentKey)) {
                    restated.unite(QSet<QUuid>(it->cbegin(), it->cend()));
                }
            }
        }
    }
    QHash<QUuid, RuleTriggerArmingFailure> triggerFailures = m_triggerFailuresByRuleID;
    const QSet<RuleComponentKey>& activeKeys = m_subscriptionCoordinator->activeKeys();
    for (const QUuid& id : std::as_const(restated)) {
        const SharedRule rule = m_rulesByID.value(id);
        if (!rule || !rule->isEnabled) {
            m_statusesByRuleID.remove(id);
            triggerFailures.remove(id);
            continue;
        }
        // A rule not changed here listens under a key of the index, which holds valid rules only.
        const auto found = validityByRuleID.constFind(id);
        const bool isValid =
            found != validityByRuleID.cend() ? *found : m_triggerIndex.rulesByID.contains(id);
        m_statusesByRuleID.insert(
            id, armedStatus(*rule, isValid, activeKeys, m_reconcileFailures, triggerFailures));
    }
    publishTriggerFailures(std::move(triggerFailures));
    // Behind the failures: whoever waits for this arming's answer reads them then.
    m_statusQueue.enqueueTriggersArmed();
    co_return true;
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

void RuleRuntime::reportSubscriptionFailure(const std::exception_ptr& error, const QString& operation,
                                            const std::optional<RuleComponentKey>& componentKey,
                                            std::source_location location) const {
    HandledErrorIdentity identity = HandledErrorIdentity::of(error);
    try {
        std::rethrow_exception(error);
    } catch (const RuleTriggerReconcileFailure& failure) {
        if (const auto& underlying = failure.underlyingError()) {
            identity.underlying = HandledErrorIdentity::Underlying{
                underlying->type, underlying->domain.value_or(underlying->type),
                underlying->code.value_or(0)};
        }
    } catch (...) {
    }
    ErrorReporter::Report report =
        handledErrorReport(identity, QStringLiteral("trigger_subscription"), operation,
                           HandledErrorCodeForm::codedErrorCode, location);
    if (componentKey) {
        report.tags.insert(QStringLiteral("component_key"), componentKey->rawValue());
    }
    m_errors.report(report);
}

QCoro::Task<void> RuleRuntime::providerStreamEnded(RuleComponentKey componentKey,
                                                   std::optional<RuleTriggerReconcileFailure> failure) {
    if (m_isStopping || !failure) {
        co_return;
    }
    reportSubscriptionFailure(std::make_exception_ptr(*failure), QStringLiteral("provider_stream_ended"),
                              componentKey);
    // The coordinator dropped the ended provider from its active components before calling.
    const QSet<RuleComponentKey>& activeKeys = m_subscriptionCoordinator->activeKeys();
    QHash<QUuid, RuleTriggerArmingFailure> triggerFailures = m_triggerFailuresByRuleID;
    for (const SharedRule& shared : enabledRules()) {
        const AutomationRule& rule = *shared;
        const QList<RuleTriggerSubscriptionKey> keys = m_triggerIndex.subscriptionKeysByRuleID.value(rule.id);
        const bool listensThere =
            std::any_of(keys.begin(), keys.end(), [&](const RuleTriggerSubscriptionKey& key) {
                return key.componentKey == componentKey;
            });
        if (!listensThere) {
            continue;
        }
        RuleRuntimeStatus status = m_statusesByRuleID.value(rule.id, RuleRuntimeStatus{rule.id});
        status.isListening = listensThrough(keys, activeKeys, m_reconcileFailures);
        status.lastErrorCode = failure->code();
        m_statusesByRuleID.insert(rule.id, status);
        triggerFailures.insert(rule.id, armingFailure(*failure));
    }
    publishTriggerFailures(std::move(triggerFailures));
}

QCoro::Task<void> RuleRuntime::stop() {
    m_isStopping = true;
    m_armingIsComplete = false;
    m_rules.clear();
    m_rulesByID.clear();
    m_positionsByRuleID.clear();
    m_validityByRuleID.clear();
    m_triggerIndex = RuleTriggerIndex{};
    m_statusesByRuleID.clear();
    m_triggerFailuresByRuleID.clear(); // the reset below clears what the interface shows
    m_pendingStarts.clear();
    m_reconcileFailures.clear();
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
    QList<AutomationRule> rules = m_triggerIndex.rules(event);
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
                                         co_await self->runExecution(std::move(execution));
                                         if (const auto still = weak.lock()) {
                                             auto* runtime = static_cast<RuleRuntime*>(still.get());
                                             if (--runtime->m_openRuns == 0 && runtime->m_isStopping) {
                                                 runtime->m_openRunsEnded.set();
                                             }
                                         }
                                     }
                                 });
}

RuleLoggerDetails RuleRuntime::triggerEventLogPayload(const RuleTriggerEvent& event) {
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

RuleExecutionItemStatusMap RuleRuntime::initialItemStatuses(const AutomationRule& rule,
                                                            const RuleTriggerEvent& event) const {
    RuleExecutionItemStatusMap statuses;
    forEachConfiguredInstance(
        rule.ruleData, [&](const RuleNode& node, const RuleComponentInstance& instance, qint64) {
            const bool fired =
                node.kind == RuleNodeKind::trigger && event.isFiredBy(instance, m_validator.catalog());
            statuses.insert(RuleExecutionItemID{node.id, instance.id},
                            fired ? RuleExecutionItemStatus::succeeded : RuleExecutionItemStatus::notReached);
        });
    return statuses;
}

RuleLoggerItem RuleRuntime::triggerLogItem(const RuleTriggerEvent& event, const AutomationRule& rule,
                                           RuleLoggerDetails details, const QDateTime& now) const {
    details.insert_or_assign(QStringLiteral("itemStatus"),
                             RuleLoggerLoggedValue::string(QStringLiteral("succeeded")));
    const RuleNode& root = rule.ruleData;
    for (size_t position = 0; position < root.instances.size(); ++position) {
        if (event.isFiredBy(root.instances[position], m_validator.catalog())) {
            RuleLoggerItem item = makeRuleLoggerItem(root, root.instances[position], qint64(position) + 1,
                                                     rule, std::move(details), m_validator.catalog(), now);
            item.key = event.componentKey.rawValue();
            return item;
        }
    }
    RuleLoggerItem item;
    item.kind = RuleLoggerItemKind::trigger;
    item.nodeID = root.id;
    item.nodeTitle = root.title;
    item.key = event.componentKey.rawValue();
    item.title = componentItemTitle(RuleComponentInstance{{}, event.componentKey, {}}, m_validator.catalog());
    item.details = std::move(details);
    return item;
}

QCoro::Task<void> RuleRuntime::record(const Run& run, RuleLoggerEventType type,
                                      std::optional<RuleLoggerItem> item, RuleLoggerExecutionResult result) {
    RuleLoggerEntry entry{m_clock.now(),   run.execution->id(), type,
                          run.reference(), std::move(item),     std::move(result)};
    co_await m_logger.record(std::move(entry));
}

QCoro::Task<void> RuleRuntime::recordItemStatus(std::shared_ptr<Run> run, RuleExecutionItemID item,
                                                RuleExecutionItemStatus status) {
    const RuleNode* node = run->rule().ruleData.findNode(item.nodeID);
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
                const auto interruption = run->execution->interruptionOutcome();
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
                makeRuleLoggerItem(*node, instance, qint64(position) + 1, run->rule(), std::move(details),
                                   m_validator.catalog(), m_clock.now());
            co_await record(*run, RuleLoggerEventType::itemStatusChanged, logItem,
                            RuleLoggerExecutionResult::item(status));
            break;
        }
    }
    if (run->statusPublished) {
        const std::optional<RuleExecutionActivityPhase> phase =
            status == RuleExecutionItemStatus::running ? std::optional(RuleExecutionActivityPhase::running())
                                                       : std::nullopt;
        m_statusQueue.enqueueItemStatus(run->rule().id, run->execution->id(), phase, item, status);
    }
}

QCoro::Task<void> RuleRuntime::runExecution(std::shared_ptr<RuleExecution> execution) {
    auto run = std::make_shared<Run>();
    run->execution = execution;
    const Clock::Duration start = execution->continuousStart();
    run->itemStatuses = initialItemStatuses(execution->rule(), execution->event());
    co_await record(*run, RuleLoggerEventType::executionStarted, std::nullopt,
                    RuleLoggerExecutionResult::running());
    if (!m_isStopping && isRuleCurrent(execution->rule())) {
        m_statusQueue.enqueueBeginExecution(execution->rule().id, execution->id(), execution->startedAt(),
                                            run->itemStatuses);
        run->statusPublished = true;
    }
    const qint64 openedMs = elapsedMilliseconds(start, m_clock.continuousNow());
    // Built when the run's start has reached its first wait (see startPendingRun); the run and
    // this runtime outlive that.
    m_logger.recordLater([this, run, openedMs, receivedAt = m_clock.now()] {
        const RuleExecution& execution = *run->execution;
        RuleLoggerDetails payload = triggerEventLogPayload(execution.event());
        payload.insert_or_assign(QStringLiteral("durationMs"), RuleLoggerLoggedValue::integer(openedMs));
        return RuleLoggerEntry{
            receivedAt,
            execution.id(),
            RuleLoggerEventType::triggerReceived,
            run->reference(),
            triggerLogItem(execution.event(), execution.rule(), std::move(payload), receivedAt),
            RuleLoggerExecutionResult::finished(
                RuleExecutionOutcome::succeeded(RuleLoggerReason(QStringLiteral("trigger_received"))),
                openedMs)};
    });

    if (auto interruption = execution->interruptionOutcome()) {
        co_await recordInterruptedEnd(run, *interruption);
        co_return;
    }
    const RuleInterruptionOutcome probe = [execution] {
        return execution->interruptionOutcome();
    };
    const RuleEvaluator::ItemStatusReport report =
        [this, run](RuleExecutionItemID item, RuleExecutionItemStatus status) -> QCoro::Task<void> {
        co_await recordItemStatus(run, item, status);
    };
    const RuleEvaluator::BranchesResult evaluated = co_await m_evaluator.evaluateBranches(
        execution->rule(), execution->event(), execution->cancellation(), probe, report);
    if (auto interruption = execution->interruptionOutcome()) {
        co_await recordInterruptedEnd(run, *interruption);
        co_return;
    }
    if (!isRuleCurrent(execution->rule())) {
        co_await recordExecutionEnd(run, cancelledWith("cancelled"));
        co_return;
    }
    for (const RuleConditionEvaluation& evaluation : evaluated.conditions) {
        const RuleExecutionItemStatus status = evaluation.error    ? RuleExecutionItemStatus::failed
                                               : evaluation.passed ? RuleExecutionItemStatus::succeeded
                                                                   : RuleExecutionItemStatus::skipped;
        const RuleExecutionItemID item{evaluation.nodeID, evaluation.instanceID};
        run->itemStatuses.insert(item, status);
        const RuleLoggerItem logItem = RuleEvaluator::conditionLogItem(
            evaluation, execution->rule(), run->itemStatuses, m_validator.catalog(), m_clock.now());
        co_await record(*run, RuleLoggerEventType::conditionEvaluated, logItem,
                        RuleEvaluator::conditionLogResult(evaluation));
        if (!m_isStopping && isRuleCurrent(execution->rule())) {
            m_statusQueue.enqueueItemStatus(execution->rule().id, execution->id(), std::nullopt, item,
                                            status);
        }
    }
    if (!isRuleCurrent(execution->rule())) {
        co_await recordExecutionEnd(run, cancelledWith("cancelled"));
        co_return;
    }
    if (auto interruption = execution->interruptionOutcome()) {
        co_await recordInterruptedEnd(run, *interruption);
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
        co_await recordExecutionEnd(run, outcome);
        co_return;
    }
    std::optional<RuleLoggerErrorInfo> initialFailure;
    if (failedEvaluation != evaluated.conditions.end()) {
        initialFailure = RuleEvaluator::evaluateCondition(*failedEvaluation);
    }
    co_await executeActions(run, evaluated.passedConditionNodeIDs, std::move(initialFailure));
}

QCoro::Task<void> RuleRuntime::executeActions(std::shared_ptr<Run> run, QSet<QUuid> passedConditionNodeIDs,
                                              std::optional<RuleLoggerErrorInfo> initialFailure) {
    const std::shared_ptr<RuleExecution> execution = run->execution;
    m_executionCoordinator.markStarted(*execution);
    const bool publishes = !m_isStopping && isRuleCurrent(execution->rule());
    // The run's own copy of the rule decides: an edit after the event changes nothing here.
    const bool runsAutomatically = execution->rule().startBehavior == RuleStartBehavior::runAutomatically;
    const bool showsNotifications =
        execution->rule().notificationBehavior == RuleNotificationBehavior::showNotifications;
    const RuleExecutionItemStatusMap initialStatuses = run->itemStatuses;
    const CancellationToken token = execution->cancellation();

    // A cancelled run ends with its stored request and the statuses it had.
    const auto cancelledOutcome = [execution] {
        return execution->interruptionOutcome().value_or(cancelledWith("cancelled"));
    };
    // A cancelled run ends with the statuses its live activity shows (a stop marks the items
    // that were running), else the ones it came with.
    const auto endCancelled = [this, run, execution, cancelledOutcome, initialStatuses,
                               showsNotifications](bool passedStartGate) -> QCoro::Task<void> {
        run->itemStatuses =
            co_await currentItemStatuses(execution->rule().id, execution->id(), initialStatuses);
        co_await finishExecution(run, cancelledOutcome(), passedStartGate, showsNotifications);
    };
    if (token.isCancelled()) {
        co_await endCancelled(runsAutomatically);
        co_return;
    }
    if (!runsAutomatically) {
        std::optional<RuleConfirmationOutcome> answer;
        std::exception_ptr failure;
        try {
            answer = co_await m_confirmations.requestConfirmation(execution->rule(), execution->id(), token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (token.isCancelled()) {
            co_await endCancelled(false);
            co_return;
        }
        if (failure) {
            // The card could not be shown: the run fails rather than pass for declined.
            RuleExecutionOutcome failed = RuleExecutionOutcome::failed(
                RuleLoggerReason(QStringLiteral("execution_failed")), RuleLoggerErrorInfo::make(failure));
            co_await finishExecution(run, std::move(failed), false, showsNotifications);
            co_return;
        }
        if (*answer != RuleConfirmationOutcome::confirmed) {
            // Named before it is awaited, like every argument here: this code is the one
            // held on the heap, and a temporary of the co_await expression is destroyed twice.
            RuleExecutionOutcome declined = RuleExecutionOutcome::stopped(RuleLoggerReason(
                *answer == RuleConfirmationOutcome::cancelled ? QStringLiteral("confirmation_cancelled")
                                                              : QStringLiteral("confirmation_timed_out")));
            co_await finishExecution(run, std::move(declined), false, false);
            co_return;
        }
    } else if (showsNotifications) {
        m_presenter.showStatus(execution->id(), execution->rule().id,
                               localizedAppString(QStringLiteral("rule.execution-status.started"),
                                                  QStringLiteral("Rule Started"), AppStringTable::AppUI),
                               execution->rule().title, QString());
    }

    const RuleInterruptionOutcome probe = [execution] {
        return execution->interruptionOutcome();
    };
    auto& queue = m_statusQueue;
    const QUuid ruleID = execution->rule().id;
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
    std::optional<RuleExecutionOutcome> outcome;
    bool taskCancelled = false;
    try {
        auto result = co_await m_executor.execute(execution->rule(), execution->event(), executionID,
                                                  execution->actionOutputContext(), initialStatuses,
                                                  passedConditionNodeIDs, token, probe, report);
        token.throwIfCancelled();
        run->itemStatuses = result.itemStatuses;
        outcome = RuleExecutor::outcomeOf(result.result);
        if (initialFailure && !result.result.stoppedReason) {
            outcome = RuleExecutionOutcome::failed(RuleLoggerReason{QStringLiteral("execution_failed"), {}},
                                                   initialFailure);
        }
    } catch (const RuleExecutionFailure& failure) {
        run->itemStatuses = failure.itemStatuses;
        outcome = RuleExecutor::outcomeOf(std::current_exception(), execution->interruptionOutcome());
    } catch (const RuleExecutionStopped& stopped) {
        run->itemStatuses = stopped.itemStatuses;
        outcome = RuleExecutor::outcomeOf(std::current_exception(), execution->interruptionOutcome());
    } catch (const RuleExecutionCancelled& cancelled) {
        run->itemStatuses = cancelled.itemStatuses;
        outcome = RuleExecutor::outcomeOf(std::current_exception(), execution->interruptionOutcome());
    } catch (const CancellationError&) {
        taskCancelled = true;
    } catch (...) {
        // Whatever else the walk threw fails the run with the statuses it came with.
        outcome = RuleExecutor::outcomeOf(std::current_exception(), execution->interruptionOutcome());
    }
    if (taskCancelled) {
        co_await endCancelled(true);
        co_return;
    }
    co_await finishExecution(run, *outcome, true, showsNotifications);
}

QString RuleRuntime::resultCardTitle(const RuleExecutionOutcome& outcome) {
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

QString RuleRuntime::resultCardReason(const RuleExecutionOutcome& outcome) {
    if (outcome.outcomeCase() != RuleExecutionOutcome::Case::failed || !outcome.error()) {
        return {};
    }
    const RuleLoggerErrorInfo& error = *outcome.error();
    return shownFailureMessage(error.stableCode, error.message, error.details).simplified();
}

QCoro::Task<void> RuleRuntime::finishExecution(std::shared_ptr<Run> run, RuleExecutionOutcome outcome,
                                               bool passedStartGate, bool showsNotifications) {
    const RuleExecutionOutcome final = run->execution->complete(outcome);
    const auto status = m_statusesByRuleID.find(run->rule().id);
    if (status != m_statusesByRuleID.end()) {
        status->lastErrorCode.reset();
        if (final.outcomeCase() == RuleExecutionOutcome::Case::failed && final.error() &&
            final.error()->stableCode) {
            status->lastErrorCode = final.error()->stableCode;
        }
    }
    co_await recordEnd(run, final);
    if (passedStartGate && showsNotifications) {
        m_presenter.showStatus(run->execution->id(), run->rule().id, resultCardTitle(final),
                               run->rule().title, resultCardReason(final));
    }
}

QCoro::Task<RuleExecutionItemStatusMap>
RuleRuntime::currentItemStatuses(QUuid ruleID, QUuid executionID, RuleExecutionItemStatusMap fallback) {
    auto shown = co_await m_statusQueue.itemStatusesAfterPendingUpdates(ruleID, executionID);
    co_return shown ? std::move(*shown) : std::move(fallback);
}

QCoro::Task<void> RuleRuntime::recordInterruptedEnd(std::shared_ptr<Run> run,
                                                    RuleExecutionOutcome interruption) {
    run->itemStatuses = co_await currentItemStatuses(run->rule().id, run->execution->id(), run->itemStatuses);
    co_await recordExecutionEnd(run, std::move(interruption));
}

QCoro::Task<void> RuleRuntime::recordExecutionEnd(std::shared_ptr<Run> run, RuleExecutionOutcome outcome) {
    const RuleExecutionOutcome final = run->execution->complete(outcome);
    co_await recordEnd(run, final);
}

QCoro::Task<void> RuleRuntime::recordEnd(std::shared_ptr<Run> run, RuleExecutionOutcome final) {
    co_await recordNotReachedItems(run);
    const QDateTime now = m_clock.now();
    const qint64 durationMs = elapsedMilliseconds(run->execution->continuousStart(), m_clock.continuousNow());
    RuleLoggerEntry entry{now,
                          run->execution->id(),
                          RuleLoggerEventType::executionFinished,
                          run->reference(),
                          std::nullopt,
                          RuleLoggerExecutionResult::finished(final, durationMs)};
    auto completed = co_await m_logger.record(std::move(entry));
    if (!m_isStopping && isRuleCurrent(run->rule()) && completed) {
        m_statusQueue.enqueueCompletedExecution(std::move(*completed), run->itemStatuses);
    } else {
        m_statusQueue.enqueueEndedExecution(run->rule().id, run->execution->id());
    }
}

QCoro::Task<void> RuleRuntime::recordNotReachedItems(std::shared_ptr<Run> run) {
    struct Collected {
        const RuleNode* node;
        const RuleComponentInstance* instance;
        qint64 index;
    };
    std::vector<Collected> collected;
    forEachConfiguredInstance(
        run->rule().ruleData, [&](const RuleNode& node, const RuleComponentInstance& instance, qint64 index) {
            const auto found = run->itemStatuses.constFind(RuleExecutionItemID{node.id, instance.id});
            if (found != run->itemStatuses.cend() && *found == RuleExecutionItemStatus::notReached) {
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
            makeRuleLoggerItem(*item.node, *item.instance, item.index, run->rule(), std::move(details),
                               m_validator.catalog(), m_clock.now());
        co_await record(*run, RuleLoggerEventType::itemStatusChanged, logItem,
                        RuleLoggerExecutionResult::item(RuleExecutionItemStatus::notReached));
    }
}

} // namespace mivo
