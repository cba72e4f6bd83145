#pragma once

#include "model/document/automation_rule.h"
#include "platform/uuid_key.h"
#include "store/weak_anchor.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

/// What the stop of a rule's runs concerned.
struct RuleStopResult {
    /// The rule's active runs when the stop was asked for.
    int activeRunCount = 0;
    /// Whether the asking run is one of them (it is never stopped by the request itself).
    bool includesAskingRun = false;

    friend bool operator==(const RuleStopResult&, const RuleStopResult&) = default;
};

/// What the store's validation found for the rules of one hand-over: the runtime may take a
/// rule's validity from it instead of validating again while it validates under the same
/// permission states and rule identifiers.
struct RuleStoreValidity {
    /// The signature of the permission states the rules were validated under.
    QString permissions;
    /// The rules of the hand-over found valid, each against the identifiers of all its rules.
    /// Only a valid result counts: the store checks Shortcut names against the list it read,
    /// so a rule it finds invalid may still be one the runtime arms.
    UuidSet validRuleIDs;

    friend bool operator==(const RuleStoreValidity&, const RuleStoreValidity&) = default;
};

/// One version of a rule that many holders keep at once (the store's coordinator, the runtime,
/// its trigger index): never changed in place, so a holder that needs another version makes a
/// new one and the others keep theirs.
using SharedAutomationRule = std::shared_ptr<const AutomationRule>;
using SharedAutomationRules = std::vector<SharedAutomationRule>;

/// Plain copies of shared rules, in order.
inline std::vector<AutomationRule> copiedRules(const SharedAutomationRules& rules) {
    std::vector<AutomationRule> copies;
    copies.reserve(rules.size());
    for (const SharedAutomationRule& rule : rules) {
        copies.push_back(*rule);
    }
    return copies;
}

/// One version of each of `rules`, in order.
inline SharedAutomationRules sharedRules(std::vector<AutomationRule> rules) {
    SharedAutomationRules shared;
    shared.reserve(rules.size());
    for (AutomationRule& rule : rules) {
        shared.push_back(std::make_shared<const AutomationRule>(std::move(rule)));
    }
    return shared;
}

/// What the store hands the runtime: the rules and what the store knows of them. The runtime
/// alone judges, against the rules it holds, whether it reloads every rule (rebuilds its trigger
/// index and reconciles the providers), arms the changed rules anew one by one, or only indexes
/// the changed rules again.
struct RuleHandOver {
    /// The whole list in order, or with `editsOnly` the edited rules alone, each in the place of
    /// the held rule with its id. None: the rules the runtime holds when the hand-over's turn
    /// comes, reloaded unless the last successful reload validated them with the current
    /// permission states.
    std::optional<SharedAutomationRules> rules{};
    /// Whether `rules` are the edited rules alone: no rule came, went or moved since the
    /// runtime took the others. A whole list's ids and order the runtime compares itself.
    bool editsOnly = false;
    /// The store's validity of a whole list, which the runtime may take instead of validating
    /// again while it validates under the same permission states.
    std::optional<RuleStoreValidity> storeValidity{};
    /// The store's validity of each rule edited since the last hand-over, by identifier. As in
    /// `storeValidity`, only a valid finding counts: the runtime validates an edited tree the
    /// store found invalid itself.
    UuidHash<bool> editedValidity{};

    /// A whole list, with the store's validity of it when known.
    static RuleHandOver wholeList(SharedAutomationRules rules,
                                  std::optional<RuleStoreValidity> validity = std::nullopt) {
        return {std::move(rules), false, std::move(validity), {}};
    }
    /// The rules the runtime holds, as a change of the permission states hands them over.
    static RuleHandOver heldRules() { return {}; }
};

/// The rule runtime as the store and its coordinators see it. The store sits below the engine,
/// so it reaches the runtime only through this interface, which the engine's runtime
/// implements.
///
/// Main thread: every call is made there and every task resumes there. The tasks never throw.
class RuleStoreRuntime {
public:
    virtual ~RuleStoreRuntime() = default;

    /// Takes the rules of `handOver` in turn with the others (at once when none is under way and
    /// the pass asks no provider). True when the runtime applied them; false asks the caller to
    /// hand every rule over again later.
    virtual QCoro::Task<bool> apply(RuleHandOver handOver) = 0;
    /// Stops every run and every trigger provider, for good.
    virtual QCoro::Task<void> shutdown() = 0;
    /// True once shutting down has begun.
    virtual bool isStopping() const = 0;
    /// The rules of the last successful reload or change.
    virtual std::vector<AutomationRule> currentRules() const = 0;
    /// The signature of the permission states the last successful reload validated the rules
    /// with; none when it is not known (no reload yet, the last one failed).
    virtual std::optional<QString> loadedPermissionSignature() const = 0;
    /// Tells the trigger providers that wait for the first rules that loading is over.
    virtual QCoro::Task<void> notifyInitialLoadCompleted() = 0;
    /// Stops the active runs of a rule, except the asking run.
    virtual QCoro::Task<RuleStopResult> stopRule(QUuid ruleID, std::optional<QUuid> askingExecutionID) = 0;
    /// Queues the clearing of the run statuses shown for these rules; queued steps apply in
    /// order, on a later turn of the main loop.
    virtual void applyClearStatuses(UuidSet ruleIDs) = 0;

    /// For holders that must not keep the runtime alive: empty once it is gone.
    std::weak_ptr<RuleStoreRuntime> weakReference() const { return m_anchor.reference(); }

private:
    WeakAnchor<RuleStoreRuntime> m_anchor{this};
};

} // namespace mivo
