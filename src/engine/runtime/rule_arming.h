#pragma once

#include "engine/runtime/rule_run.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/triggers/rule_trigger_index.h"
#include "engine/triggers/rule_trigger_registry.h"
#include "model/validation/rule_draft_validator.h"
#include "store/rule_store_runtime.h"

#include <QHash>
#include <functional>
#include <optional>
#include <source_location>

namespace mivo {

class ErrorReporter;
class RuleExecutionStatusUpdateQueue;
class SubscriptionCoordinator;

/// The rule list the arming reads: the runtime's, which it holds and changes.
class RuleArmingHost {
public:
    virtual bool isStopping() const = 0;
    /// Waits, once, for the permission states the first validation reads.
    virtual QCoro::Task<void> awaitFirstPermissionRefresh() = 0;
    /// Whether `rules` hold the identifiers of the held rules in the same order.
    virtual bool holdsRuleIDsOf(const SharedAutomationRules& rules) const = 0;
    /// Takes `rules` in place of the held ones and cancels the runs they change. With
    /// `listChanged`, every rule id that differs in any field or exists on one side only.
    virtual QSet<QUuid> takeRules(SharedAutomationRules rules, bool listChanged) = 0;
    /// Takes each of `edited` in place of the held rule with its id, the others staying, and
    /// cancels the runs they change; every id that differs in any field. None, taking nothing,
    /// when an id is not held exactly once.
    virtual std::optional<QSet<QUuid>> takeEditedRules(const SharedAutomationRules& edited) = 0;
    virtual const SharedAutomationRules& heldRules() const = 0;
    /// The first held rule with the id; none when none has it.
    virtual SharedAutomationRule heldRule(const QUuid& id) const = 0;
    /// The last place of each id among the held rules.
    virtual const QHash<QUuid, qsizetype>& heldPositions() const = 0;
    /// The rules whose execution changed at the last taking of rules.
    virtual const QSet<QUuid>& executionSnapshotChangedRuleIDs() const = 0;

protected:
    ~RuleArmingHost() = default;
};

/// The arming of the enabled rules: whether each is valid (a cache kept per permission states
/// and rule identifiers), the trigger index, the providers' subscriptions and failures, and the
/// status of every enabled rule.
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

    /// A rule list to apply.
    struct Request {
        SharedAutomationRules rules;
        /// The store's validity of the rules, for a reload.
        std::optional<RuleStoreValidity> storeValidity{};
        /// The store's validity of each changed rule: with it the changed rules are armed again
        /// one by one, unless the last arming did not complete, the permission states changed
        /// or the rules came, went or moved, which reload them all.
        std::optional<QHash<QUuid, bool>> changedValidity{};
        /// Whether `rules` are only the edited rules, each in the place of the held rule with its
        /// id (with `changedValidity`): the held list is neither walked nor compared.
        bool editsOnly = false;
    };

    RuleArming(Dependencies dependencies, RuleArmingHost& host);

    /// Applies the rules: a reload, or the re-arm of the changed ones that the request allows.
    /// False when it did not complete (stopping, cancelled, or the subscriptions failed).
    QCoro::Task<bool> apply(Request request);
    /// Indexes the changed rules again without asking the providers; nothing when stopping.
    void indexChangedRules(SharedAutomationRules rules, const QHash<QUuid, bool>& validity);
    /// The same with the edited rules alone (as `Request::editsOnly`); false, changing nothing,
    /// when the held rules do not hold each of their ids exactly once.
    bool indexEditedRules(const SharedAutomationRules& edited, const QHash<QUuid, bool>& validity);
    /// A provider's stream ended with `failure`: the rules listening through it say so.
    void providerStreamEnded(const RuleComponentKey& componentKey,
                             const RuleTriggerReconcileFailure& failure);
    /// The held rules came, went or moved: only `kept` keep their statuses and validities, and
    /// only a reload completes the arming again.
    void keepOnly(const QSet<QUuid>& kept);
    /// Forgets everything, as the runtime stops.
    void clear();

    const QHash<QUuid, RuleRuntimeStatus>& statuses() const { return m_statusesByRuleID; }
    RuleRuntimeStatus* status(const QUuid& ruleID);
    const RuleTriggerIndex& triggerIndex() const { return m_triggerIndex; }
    std::optional<QString> loadedPermissionSignature() const { return m_loadedPermissionSignature; }

private:
    QCoro::Task<bool> reload(SharedAutomationRules rules, std::optional<RuleStoreValidity> storeValidity);
    /// Arms the `changed` rules, already taken, anew; `inPlace` when the held rules kept their
    /// order, so that a rule under the same keys keeps its places in the index.
    QCoro::Task<bool> rearm(QSet<QUuid> changed, QHash<QUuid, bool> validity, bool inPlace);
    /// Indexes the `changed` rules, already taken, again.
    void indexTakenRules(const QSet<QUuid>& changed, const QHash<QUuid, bool>& validity, bool inPlace);
    /// Puts the changed rule `id` into the index: in its places when `inPlace` allows and its
    /// keys stayed, else anew. The components that gained or lost a key.
    QSet<RuleComponentKey> indexRule(const QUuid& id, bool isValid, bool inPlace);
    std::optional<QString> currentPermissions() const;
    /// The held rules with each of `edited` in the place of the rule with its id; none when an
    /// id is not held exactly once.
    std::optional<SharedAutomationRules> heldRulesWith(const SharedAutomationRules& edited) const;
    QSet<QUuid> heldRuleIDs() const;
    /// Whether each of the `enabled` rules is valid, in order: each is validated unless the last
    /// validation of the same tree under the same permission states and rule identifiers is
    /// known, or `storeValid` (found under the permission states of this reload) holds it.
    std::vector<bool> validities(const SharedAutomationRules& enabled, const QSet<QUuid>& knownRuleIDs,
                                 bool sameContext, const QSet<QUuid>* storeValid);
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
                                  QHash<QUuid, RuleTriggerArmingFailure>& triggerFailures) const;
    /// Hands the rules whose trigger could not be armed to the status store when they changed,
    /// then tells whoever waits that the arming answered.
    void publishArmed(QHash<QUuid, RuleTriggerArmingFailure> failures);
    void publishTriggerFailures(QHash<QUuid, RuleTriggerArmingFailure> failures);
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
    RuleArmingHost& m_host;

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
    QHash<QUuid, KnownValidity> m_validityByRuleID;
    std::optional<QString> m_validityPermissions;
    QSet<QUuid> m_validityRuleIDs;
    RuleTriggerIndex m_triggerIndex;
    QHash<QUuid, RuleRuntimeStatus> m_statusesByRuleID;
    /// What the status store was last given: the enabled rules a provider failure keeps from
    /// listening through it.
    QHash<QUuid, RuleTriggerArmingFailure> m_triggerFailuresByRuleID;
    /// The failures of the providers' last reconcile, each component's latest.
    QList<RuleTriggerReconcileFailure> m_reconcileFailures;
};

} // namespace mivo
