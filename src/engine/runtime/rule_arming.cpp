#include "engine/runtime/rule_arming.h"

#include "engine/status/rule_execution_status_update_queue.h"
#include "engine/triggers/subscription_coordinator.h"
#include "platform/cancellation_token.h"
#include "shared/error_reporter.h"
#include "store/handled_error_report.h"

#include <algorithm>

namespace mivo {

namespace {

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

RuleArming::RuleArming(Dependencies dependencies, HeldRules& held, RuleArmingHost& host)
    : m_validator(dependencies.validator)
    , m_subscriptions(dependencies.subscriptions)
    , m_statusQueue(dependencies.statusQueue)
    , m_errors(dependencies.errors)
    , m_permissionSignature(std::move(dependencies.permissionSignature))
    , m_held(held)
    , m_host(host) {
    m_lastPassEnded.set();
}

RuleRuntimeStatus* RuleArming::status(const QUuid& ruleID) {
    const auto found = m_statusesByRuleID.find(ruleID);
    return found == m_statusesByRuleID.end() ? nullptr : &*found;
}

std::optional<QString> RuleArming::currentPermissions() const {
    return m_permissionSignature ? std::optional(m_permissionSignature()) : std::nullopt;
}

void RuleArming::keepOnly(const UuidSet& kept) {
    m_isComplete = false;
    for (auto it = m_statusesByRuleID.begin(); it != m_statusesByRuleID.end();) {
        it = kept.contains(it.key()) ? std::next(it) : m_statusesByRuleID.erase(it);
    }
    for (auto it = m_validityByRuleID.begin(); it != m_validityByRuleID.end();) {
        it = kept.contains(it.key()) ? std::next(it) : m_validityByRuleID.erase(it);
    }
}

void RuleArming::stop() {
    m_isStopped = true;
    m_isComplete = false;
    m_validityByRuleID.clear();
    m_triggerIndex = RuleTriggerIndex{};
    m_statusesByRuleID.clear();
    m_triggerFailuresByRuleID.clear(); // the runtime's reset clears what the interface shows
    m_reconcileFailures.clear();
}

void RuleArming::taken(HeldRulesChange& change) {
    m_host.rulesTaken(change);
    if (change.idsChanged) {
        // What the validities and statuses were found for is gone.
        keepOnly(change.kept);
    }
    m_executionChangedRuleIDs = std::move(change.executionChanged);
}

QCoro::Task<bool> RuleArming::apply(RuleHandOver handOver) {
    // Every pass takes its turn, so each judges against the rules the passes before it took;
    // with none under way the turn comes at once, and a pass that asks no provider ends there.
    const AsyncEvent previous = std::exchange(m_lastPassEnded, AsyncEvent());
    AsyncEvent ended = m_lastPassEnded;
    co_await previous.wait();
    bool applied = false;
    try {
        applied = co_await applyInTurn(std::move(handOver));
    } catch (...) {
        ended.set();
        throw;
    }
    ended.set();
    co_return applied;
}

QCoro::Task<bool> RuleArming::applyInTurn(RuleHandOver handOver) {
    if (!handOver.rules) {
        // The rules and permission states of this turn, not of the moment it was asked for: a
        // reload asked for during the first one would otherwise take the rules from before it.
        const std::optional<QString> permissions = currentPermissions();
        if (m_loadedPermissionSignature && permissions && *m_loadedPermissionSignature == *permissions) {
            co_return true;
        }
        handOver.rules = m_held.rules();
        handOver.storeValidity.reset();
    } else if (m_isStopped) {
        co_return false;
    } else if (m_isComplete && currentPermissions() == m_loadedPermissionSignature &&
               (handOver.editsOnly || (m_held.holdsIDsOf(*handOver.rules) && m_reconcileFailures.isEmpty() &&
                                       m_triggerFailuresByRuleID.isEmpty()))) {
        // The validities of the last reload hold for the same rule identifiers under the same
        // permission states: only the rules that changed are armed or indexed again. A whole
        // list while a provider failed is reloaded, which asks every provider again for what it
        // refused.
        co_return co_await armChanged(std::move(handOver));
    }
    if (m_isStopped) {
        co_return false;
    }
    if (handOver.editsOnly) {
        std::optional<SharedAutomationRules> rules = m_held.with(*handOver.rules);
        if (!rules) {
            co_return false;
        }
        handOver.rules = std::move(*rules);
    }
    co_return co_await reload(std::move(*handOver.rules), std::move(handOver.storeValidity));
}

QCoro::Task<bool> RuleArming::armChanged(RuleHandOver handOver) {
    std::optional<HeldRulesChange> change;
    if (handOver.editsOnly) {
        change = m_held.takeEdited(*handOver.rules);
        if (!change) {
            // Held twice or not at all: only a reload of every rule puts the arming right.
            m_isComplete = false;
            co_return false;
        }
    } else {
        change = m_held.take(std::move(*handOver.rules), true);
    }
    taken(*change);
    // The store's findings hold while the permission states are the ones it read; a valid one
    // counts, never an invalid one (the store checks Shortcut names against the list it read).
    const UuidSet* storeValid =
        handOver.storeValidity && handOver.storeValidity->permissions == currentPermissions()
            ? &handOver.storeValidity->validRuleIDs
            : nullptr;
    UuidHash<bool> validity;
    bool armsOtherwise = !change->triggersChanged.isEmpty();
    for (const QUuid& id : std::as_const(change->changed)) {
        const SharedAutomationRule rule = m_held.rule(id);
        if (!rule || !rule->isEnabled) {
            validity.insert(id, false);
            continue;
        }
        const bool storeFoundValid =
            handOver.editedValidity.value(id, false) || (storeValid && storeValid->contains(id));
        const bool isValid = knownValidity(rule, storeFoundValid);
        validity.insert(id, isValid);
        // The index holds the enabled rules that were armed as valid.
        armsOtherwise = armsOtherwise || isValid != m_triggerIndex.holdsRule(id);
    }
    if (armsOtherwise) {
        co_return co_await rearm(std::move(change->changed), std::move(validity));
    }
    // Nothing changed how a rule is armed: the index takes the changed rules without asking a
    // provider, so a title typed into one rule costs that rule.
    for (const QUuid& id : std::as_const(change->changed)) {
        indexRule(id, validity.value(id));
    }
    m_statusQueue.enqueueClearStatuses(m_executionChangedRuleIDs);
    co_return true;
}

std::vector<bool> RuleArming::validities(const SharedAutomationRules& enabled, const UuidSet& knownRuleIDs,
                                         bool sameContext, const UuidSet* storeValid) {
    std::vector<bool> valid(enabled.size(), true);
    std::vector<std::size_t> dueAt;
    std::vector<const AutomationRule*> due;
    for (std::size_t index = 0; index < enabled.size(); ++index) {
        const SharedAutomationRule& rule = enabled[index];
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

bool RuleArming::knownValidity(const SharedAutomationRule& rule, bool storeFoundValid) {
    const auto known = m_validityByRuleID.constFind(rule->id);
    if (known != m_validityByRuleID.cend() &&
        (known->rule == rule || known->rule->ruleData == rule->ruleData)) {
        return known->isValid;
    }
    // As a reload takes the store's findings: a valid one, never an invalid one (the store
    // checks Shortcut names against the list it read).
    const bool isValid = storeFoundValid || m_validator.validate(*rule, m_validityRuleIDs).isValid();
    m_validityByRuleID.insert(rule->id, KnownValidity{rule, isValid});
    return isValid;
}

QCoro::Task<std::optional<RuleTriggerReconcileResult>>
RuleArming::reconcile(std::optional<QSet<RuleComponentKey>> components) {
    std::optional<RuleTriggerReconcileResult> result;
    try {
        if (components) {
            RuleTriggerSubscriptionKeySet keys = m_triggerIndex.subscriptionKeysOf(*components);
            QSet<RuleComponentKey> reconciled = *components;
            result = co_await m_subscriptions.reconcileComponents(std::move(reconciled), std::move(keys));
        } else {
            RuleTriggerSubscriptionKeySet keys = m_triggerIndex.allSubscriptionKeys();
            result = co_await m_subscriptions.reconcile(std::move(keys));
        }
    } catch (const CancellationError&) {
    } catch (...) {
        // The statuses keep what they showed; the caller tries again.
        reportSubscriptionFailure(std::current_exception(), QStringLiteral("reconcile"), std::nullopt);
    }
    if (!result) {
        m_isComplete = false;
        m_loadedPermissionSignature.reset();
        co_return std::nullopt;
    }
    for (const RuleTriggerReconcileFailure& failure : result->failures) {
        reportSubscriptionFailure(std::make_exception_ptr(failure), QStringLiteral("reconcile"),
                                  failure.componentKey());
    }
    co_return result;
}

QCoro::Task<bool> RuleArming::reload(SharedAutomationRules rules,
                                     std::optional<RuleStoreValidity> storeValidity) {
    co_await m_host.awaitFirstPermissionRefresh();
    if (m_isStopped) {
        co_return false;
    }
    // The validation below reads the permission states before the next await.
    const std::optional<QString> permissions = currentPermissions();
    m_loadedPermissionSignature.reset();
    m_isComplete = false;
    if (!m_subscriptions.isStopping()) {
        m_subscriptions.attachProviderStreams();
    }
    HeldRulesChange change = m_held.take(std::move(rules), false);
    taken(change);
    SharedAutomationRules enabled;
    std::copy_if(m_held.rules().begin(), m_held.rules().end(), std::back_inserter(enabled),
                 [](const SharedAutomationRule& rule) { return rule->isEnabled; });
    UuidSet knownRuleIDs = m_held.ids();
    // A validity found before holds while the tree, the permission states and the rule
    // identifiers it was found under stay; without a signature of the states nothing is kept.
    const bool sameContext =
        permissions && m_validityPermissions == permissions && m_validityRuleIDs == knownRuleIDs;
    if (!sameContext) {
        m_validityByRuleID.clear();
    }
    // The store validated these same rules against these identifiers; its findings hold while
    // the permission states are the ones it read.
    const UuidSet* storeValid = storeValidity && permissions && storeValidity->permissions == *permissions
                                    ? &storeValidity->validRuleIDs
                                    : nullptr;
    UuidHash<bool> validityByRuleID;
    validityByRuleID.reserve(qsizetype(enabled.size()));
    SharedAutomationRules valid;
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
    m_statusQueue.enqueueClearStatuses(m_executionChangedRuleIDs);
    // Named before they are awaited: GCC 12 destroys a temporary of a co_await expression twice.
    std::optional<QSet<RuleComponentKey>> everyComponent;
    const std::optional<RuleTriggerReconcileResult> result = co_await reconcile(std::move(everyComponent));
    if (!result) {
        co_return false;
    }
    UuidHash<RuleRuntimeStatus> statuses;
    statuses.reserve(qsizetype(enabled.size()));
    UuidHash<RuleTriggerArmingFailure> triggerFailures;
    for (const SharedAutomationRule& rule : enabled) {
        statuses.insert(rule->id,
                        armedStatus(*rule, validityByRuleID.value(rule->id), result->activeComponentKeys,
                                    result->failures, triggerFailures));
    }
    m_statusesByRuleID = std::move(statuses);
    m_reconcileFailures = result->failures;
    publishArmed(std::move(triggerFailures));
    m_loadedPermissionSignature = permissions;
    m_isComplete = true;
    co_return true;
}

QSet<RuleComponentKey> RuleArming::indexRule(const QUuid& id, bool isValid) {
    const SharedAutomationRule rule = m_held.rule(id);
    if (m_triggerIndex.replace(rule, isValid, m_validator.catalog())) {
        return {};
    }
    return m_triggerIndex.update(rule, id, isValid, m_held.positions(), m_validator.catalog());
}

QCoro::Task<bool> RuleArming::rearm(UuidSet changed, UuidHash<bool> validityByRuleID) {
    // The components that gained or lost a key: only their providers hear of the change.
    QSet<RuleComponentKey> touched;
    for (const QUuid& id : std::as_const(changed)) {
        touched.unite(indexRule(id, validityByRuleID.value(id)));
    }
    // Queued behind every earlier status update, so a clear never overtakes one.
    m_statusQueue.enqueueClearStatuses(m_executionChangedRuleIDs);
    UuidSet restated = changed;
    if (!touched.isEmpty()) {
        std::optional<UuidSet> affected = co_await reconcileTouched(std::move(touched));
        if (!affected || m_isStopped) {
            co_return false;
        }
        restated.unite(*affected);
    }
    restate(restated, validityByRuleID);
    co_return true;
}

QCoro::Task<std::optional<UuidSet>> RuleArming::reconcileTouched(QSet<RuleComponentKey> touched) {
    const QSet<RuleComponentKey> wasActive = m_subscriptions.activeKeys() & touched;
    std::optional<QSet<RuleComponentKey>> components = touched;
    const std::optional<RuleTriggerReconcileResult> result = co_await reconcile(std::move(components));
    if (!result || m_isStopped) {
        co_return std::nullopt;
    }
    QList<RuleTriggerReconcileFailure> failures;
    QList<RuleTriggerReconcileFailure> previous;
    for (const RuleTriggerReconcileFailure& failure : std::as_const(m_reconcileFailures)) {
        (touched.contains(failure.componentKey()) ? previous : failures).append(failure);
    }
    failures.append(result->failures);
    m_reconcileFailures = std::move(failures);
    // A component that now fails otherwise, or starts or stops serving, changes what each of its
    // rules hears.
    if (previous != result->failures || wasActive != (result->activeComponentKeys & touched)) {
        co_return m_triggerIndex.ruleIDsListeningThrough(touched);
    }
    co_return UuidSet{};
}

void RuleArming::restate(const UuidSet& restated, const UuidHash<bool>& validityByRuleID) {
    UuidHash<RuleTriggerArmingFailure> triggerFailures = m_triggerFailuresByRuleID;
    const QSet<RuleComponentKey>& activeKeys = m_subscriptions.activeKeys();
    for (const QUuid& id : restated) {
        const SharedAutomationRule rule = m_held.rule(id);
        if (!rule || !rule->isEnabled) {
            m_statusesByRuleID.remove(id);
            triggerFailures.remove(id);
            continue;
        }
        // A rule not changed here listens under a key of the index, which holds valid rules only.
        const auto found = validityByRuleID.constFind(id);
        const bool isValid = found != validityByRuleID.cend() ? *found : m_triggerIndex.holdsRule(id);
        m_statusesByRuleID.insert(
            id, armedStatus(*rule, isValid, activeKeys, m_reconcileFailures, triggerFailures));
    }
    publishArmed(std::move(triggerFailures));
}

QCoro::Task<void> RuleArming::providerAskedForUpdate(RuleComponentKey componentKey) {
    const AsyncEvent previous = std::exchange(m_lastPassEnded, AsyncEvent());
    AsyncEvent ended = m_lastPassEnded;
    co_await previous.wait();
    try {
        // An arming that did not complete is followed by a reload, which asks every provider.
        if (!m_isStopped && m_isComplete) {
            QSet<RuleComponentKey> touched{componentKey};
            const std::optional<UuidSet> affected = co_await reconcileTouched(std::move(touched));
            if (affected && !m_isStopped && !affected->isEmpty()) {
                restate(*affected, {});
            }
        }
    } catch (...) {
        ended.set();
        throw;
    }
    ended.set();
}

RuleRuntimeStatus RuleArming::armedStatus(const AutomationRule& rule, bool isValid,
                                          const QSet<RuleComponentKey>& activeComponentKeys,
                                          const QList<RuleTriggerReconcileFailure>& failures,
                                          UuidHash<RuleTriggerArmingFailure>& triggerFailures) const {
    // The index's own list (each key once), not a set made for every rule.
    const QList<RuleTriggerSubscriptionKey> ruleKeys = m_triggerIndex.subscriptionKeyList(rule.id);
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

RuleTriggerArmingFailure RuleArming::armingFailure(const RuleTriggerReconcileFailure& failure) {
    return RuleTriggerArmingFailure{failure.componentKey().rawValue(), failure.code(), failure.message()};
}

void RuleArming::publishArmed(UuidHash<RuleTriggerArmingFailure> failures) {
    publishTriggerFailures(std::move(failures));
    // Behind the failures: whoever waits for this arming's answer reads them then.
    m_statusQueue.enqueueTriggersArmed();
}

void RuleArming::publishTriggerFailures(UuidHash<RuleTriggerArmingFailure> failures) {
    if (failures == m_triggerFailuresByRuleID) {
        return;
    }
    m_triggerFailuresByRuleID = std::move(failures);
    m_statusQueue.enqueueTriggerFailures(m_triggerFailuresByRuleID);
}

void RuleArming::providerStreamEnded(const RuleComponentKey& componentKey,
                                     const RuleTriggerReconcileFailure& failure) {
    reportSubscriptionFailure(std::make_exception_ptr(failure), QStringLiteral("provider_stream_ended"),
                              componentKey);
    // The coordinator dropped the ended provider from its active components before calling.
    const QSet<RuleComponentKey>& activeKeys = m_subscriptions.activeKeys();
    UuidHash<RuleTriggerArmingFailure> triggerFailures = m_triggerFailuresByRuleID;
    for (const SharedAutomationRule& shared : m_held.rules()) {
        const AutomationRule& rule = *shared;
        if (!rule.isEnabled) {
            continue;
        }
        const QList<RuleTriggerSubscriptionKey> keys = m_triggerIndex.subscriptionKeyList(rule.id);
        const bool listensThere =
            std::any_of(keys.begin(), keys.end(), [&](const RuleTriggerSubscriptionKey& key) {
                return key.componentKey == componentKey;
            });
        if (!listensThere) {
            continue;
        }
        RuleRuntimeStatus status = m_statusesByRuleID.value(rule.id, RuleRuntimeStatus{rule.id});
        status.isListening = listensThrough(keys, activeKeys, m_reconcileFailures);
        status.lastErrorCode = failure.code();
        m_statusesByRuleID.insert(rule.id, status);
        triggerFailures.insert(rule.id, armingFailure(failure));
    }
    publishTriggerFailures(std::move(triggerFailures));
}

void RuleArming::reportSubscriptionFailure(const std::exception_ptr& error, const QString& operation,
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

} // namespace mivo
