#pragma once

#include "engine/runtime/held_rules.h"
#include "engine/runtime/rule_runtime_status.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/triggers/rule_trigger_index.h"
#include "engine/triggers/rule_trigger_registry.h"
#include "model/validation/rule_draft_validator.h"
#include "platform/async_event.h"
#include "platform/uuid_key.h"
#include "store/rule_store_runtime.h"

#include <QHash>
#include <functional>
#include <optional>
#include <source_location>

namespace mivo {

class ErrorReporter;
class RuleExecutionStatusUpdateQueue;
class SubscriptionCoordinator;

/// What the arming asks of the runtime, which holds the rules and their runs.
class RuleArmingHost {
public:
    /// Waits, once, for the permission states the first validation reads.
    virtual QCoro::Task<void> awaitFirstPermissionRefresh() = 0;
    /// The held rules changed as `change` says: the runs it invalidates end.
    virtual void rulesTaken(const HeldRulesChange& change) = 0;

protected:
    ~RuleArmingHost() = default;
};

/// The arming of the enabled rules: takes each hand-over of rules into the held rules and
/// decides its pass (a reload, the re-arming of the changed rules, or an index-only pass); keeps
/// whether each rule is valid (a cache kept per permission states and rule identifiers), the
/// trigger index, the providers' subscriptions and failures, and the status of every enabled
/// rule.
///
/// Main thread; every await is a point where another operation of the runtime may run.
class RuleArming final {
public:
    /// What the arming uses; each must outlive it.
    struct Dependencies {
        const RuleDraftValidator& validator;
        SubscriptionCoordinator& subscriptions;
        RuleExecutionStatusUpdateQueue& statusQueue;
        /// Takes the reports of failed subscriptions and ended provider streams.
        const ErrorReporter& errors;
        /// The signature of the permission states the validation reads; none leaves the states
        /// of a reload unknown.
        std::function<QString()> permissionSignature{};
    };

    RuleArming(Dependencies dependencies, HeldRules& held, RuleArmingHost& host);

    /// Takes the hand-over and judges, against the held rules, the pass it calls for. Every pass
    /// takes its turn after the ones asked for before it (two at once would reconcile the
    /// providers against each other); with none under way it starts at once, and one that asks
    /// no provider ends there. Every rule is reloaded when the rules came, went or moved, the
    /// permission states changed since the last reload, the last arming did not complete, or a
    /// whole list comes while a provider's failure keeps a rule from listening;
    /// otherwise the changed rules are armed anew one by one when one of them is armed
    /// otherwise (its enabled state, its root triggers or its validity changed), and any other
    /// change is indexed again. False when it did not complete (stopping, cancelled, the
    /// subscriptions failed, or edited rules whose ids the held rules do not hold exactly once).
    QCoro::Task<bool> apply(RuleHandOver handOver);
    /// The provider of `componentKey` asked to be handed its keys again (a folder it waited for
    /// came): in its turn, after an arming that completed, it is reconciled alone and the rules
    /// listening through it say what they hear now.
    QCoro::Task<void> providerAskedForUpdate(RuleComponentKey componentKey);
    /// A provider's stream ended with `failure`: the rules listening through it say so.
    void providerStreamEnded(const RuleComponentKey& componentKey,
                             const RuleTriggerReconcileFailure& failure);
    /// Forgets everything and takes no more rules, as the runtime stops.
    void stop();

    const UuidHash<RuleRuntimeStatus>& statuses() const { return m_statusesByRuleID; }
    RuleRuntimeStatus* status(const QUuid& ruleID);
    const RuleTriggerIndex& triggerIndex() const { return m_triggerIndex; }
    std::optional<QString> loadedPermissionSignature() const { return m_loadedPermissionSignature; }
    /// The rules found changed in what a run executes at the last taking of rules.
    const UuidSet& executionChangedRuleIDs() const { return m_executionChangedRuleIDs; }

private:
    /// The pass of a hand-over that takes its turn.
    QCoro::Task<bool> applyInTurn(RuleHandOver handOver);
    QCoro::Task<bool> reload(SharedAutomationRules rules, std::optional<RuleStoreValidity> storeValidity);
    /// Takes the rules of a hand-over whose ids and order the held rules keep, and arms the ones
    /// that changed anew, or indexes them again when none of them is armed otherwise.
    QCoro::Task<bool> armChanged(RuleHandOver handOver);
    /// The runs and the arming follow a taking of rules.
    void taken(HeldRulesChange& change);
    /// The held rules came, went or moved: only `kept` keep their statuses and validities, and
    /// only a reload completes the arming again.
    void keepOnly(const UuidSet& kept);
    /// Arms the `changed` rules, already taken, anew with their validities, in their places
    /// in the index where their keys stayed.
    QCoro::Task<bool> rearm(UuidSet changed, UuidHash<bool> validityByRuleID);
    /// Reconciles the providers of `touched` alone and keeps their failures: the rules that
    /// listen through them when what they hear may have changed (a failure or the activity of a
    /// component changed), else none; nothing when the reconcile did not complete.
    QCoro::Task<std::optional<UuidSet>> reconcileTouched(QSet<RuleComponentKey> touched);
    /// Gives each of the `restated` rules its status anew, with its validity from
    /// `validityByRuleID` or else the index's, and publishes the failures.
    void restate(const UuidSet& restated, const UuidHash<bool>& validityByRuleID);
    /// Puts the changed rule `id` into the index: in its places when its keys stayed (the held
    /// rules kept their order), else anew. The components that gained or lost a key.
    QSet<RuleComponentKey> indexRule(const QUuid& id, bool isValid);
    std::optional<QString> currentPermissions() const;
    /// Whether each of the `enabled` rules is valid, in order: each is validated unless the last
    /// validation of the same tree under the same permission states and rule identifiers is
    /// known, or `storeValid` (found under the permission states of this reload) holds it.
    std::vector<bool> validities(const SharedAutomationRules& enabled, const UuidSet& knownRuleIDs,
                                 bool sameContext, const UuidSet* storeValid);
    /// The validity of the enabled `rule` under the context of the last reload, found as a
    /// reload finds it: the known one for the same tree, else true when the store found it
    /// valid, else validated.
    bool knownValidity(const SharedAutomationRule& rule, bool storeFoundValid);
    /// Has the providers reconcile (all components, or only `components`); reports each failure.
    /// None when it threw or was cancelled, after which the arming is not complete.
    QCoro::Task<std::optional<RuleTriggerReconcileResult>>
    reconcile(std::optional<QSet<RuleComponentKey>> components);
    /// The status the arming gives the enabled `rule`, from its current one; its trigger failure
    /// set in or taken out of `triggerFailures`.
    RuleRuntimeStatus armedStatus(const AutomationRule& rule, bool isValid,
                                  const QSet<RuleComponentKey>& activeComponentKeys,
                                  const QList<RuleTriggerReconcileFailure>& failures,
                                  UuidHash<RuleTriggerArmingFailure>& triggerFailures) const;
    /// Hands the rules whose trigger could not be armed to the status store when they changed,
    /// then tells whoever waits that the arming answered.
    void publishArmed(UuidHash<RuleTriggerArmingFailure> failures);
    void publishTriggerFailures(UuidHash<RuleTriggerArmingFailure> failures);
    /// Reports a subscription failure of `operation` ("reconcile", "provider_stream_ended").
    void reportSubscriptionFailure(const std::exception_ptr& error, const QString& operation,
                                   const std::optional<RuleComponentKey>& componentKey,
                                   std::source_location location = std::source_location::current()) const;
    static RuleTriggerArmingFailure armingFailure(const RuleTriggerReconcileFailure& failure);

    const RuleDraftValidator& m_validator;
    SubscriptionCoordinator& m_subscriptions;
    RuleExecutionStatusUpdateQueue& m_statusQueue;
    const ErrorReporter& m_errors;
    std::function<QString()> m_permissionSignature;
    HeldRules& m_held;
    RuleArmingHost& m_host;

    bool m_isStopped = false;
    /// Set when the last pass that takes its turn has ended; the next one waits for it.
    AsyncEvent m_lastPassEnded;
    UuidSet m_executionChangedRuleIDs;

    std::optional<QString> m_loadedPermissionSignature;
    /// Whether the index, the statuses and the validities are those of the last complete reload
    /// and the changes since, with the same rules in the same order: only then may a change
    /// re-arm rules one by one.
    bool m_isComplete = false;
    /// The validity of each enabled rule, with the rule it was found for, under the permission
    /// states and rule identifiers of the last reload.
    struct KnownValidity {
        SharedAutomationRule rule;
        bool isValid = false;
    };
    UuidHash<KnownValidity> m_validityByRuleID;
    std::optional<QString> m_validityPermissions;
    UuidSet m_validityRuleIDs;
    RuleTriggerIndex m_triggerIndex;
    UuidHash<RuleRuntimeStatus> m_statusesByRuleID;
    /// What the status store was last given: the enabled rules a provider failure keeps from
    /// listening through it.
    UuidHash<RuleTriggerArmingFailure> m_triggerFailuresByRuleID;
    /// The failures of the providers' last reconcile, each component's latest.
    QList<RuleTriggerReconcileFailure> m_reconcileFailures;
};

} // namespace mivo
