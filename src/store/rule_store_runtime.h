#pragma once

#include "model/document/automation_rule.h"
#include "store/weak_anchor.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <algorithm>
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
    QSet<QUuid> validRuleIDs;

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

/// The rule runtime as the store and its coordinators see it. The store sits below the engine,
/// so it reaches the runtime only through this interface, which the engine's runtime
/// implements.
///
/// Main thread: every call is made there and every task resumes there. The tasks never throw.
class RuleStoreRuntime {
public:
    virtual ~RuleStoreRuntime() = default;

    /// Rebuilds the trigger index from `rules` and reconciles the trigger providers. True when
    /// the runtime applied them; false asks the caller to try again later.
    virtual QCoro::Task<bool> reload(std::vector<AutomationRule> rules) = 0;
    /// The same, with the validity the store found for `rules`; a runtime that validates by
    /// other means may ignore it.
    virtual QCoro::Task<bool> reload(std::vector<AutomationRule> rules, RuleStoreValidity /*validity*/) {
        return reload(std::move(rules));
    }
    /// The same, taking the shared versions, which a runtime may keep as they are; two hand-overs
    /// that give a rule under the same pointer give the same version. By default it takes
    /// copies.
    virtual QCoro::Task<bool> reloadShared(SharedAutomationRules rules,
                                           std::optional<RuleStoreValidity> validity) {
        return validity ? reload(copiedRules(rules), std::move(*validity)) : reload(copiedRules(rules));
    }
    /// Reloads the rules the runtime holds when this reload's turn comes, unless the last
    /// successful reload already validated them with the current permission states.
    virtual QCoro::Task<bool> reloadCurrentRules() { return reload(currentRules()); }
    /// Takes the new versions of rules whose triggers, enabled states and validity did not
    /// change; `validity` holds the edited rules' validity by identifier.
    virtual QCoro::Task<void> applyChangedRules(std::vector<AutomationRule> rules,
                                                QHash<QUuid, bool> validity) = 0;
    /// The same, taking the shared versions; by default it takes copies.
    virtual QCoro::Task<void> applyChangedSharedRules(SharedAutomationRules rules,
                                                      QHash<QUuid, bool> validity) {
        return applyChangedRules(copiedRules(rules), std::move(validity));
    }
    /// Takes the new versions of rules, some of whose triggers, enabled states or validity
    /// changed, and arms those rules anew without touching the others; `validity` holds the
    /// edited rules' validity by identifier. True when the runtime applied them; false asks the
    /// caller for a full reload. By default it reloads.
    virtual QCoro::Task<bool> rearmChangedSharedRules(SharedAutomationRules rules,
                                                      QHash<QUuid, bool> /*validity*/) {
        return reloadShared(std::move(rules), std::nullopt);
    }
    /// Takes new versions of some of the held rules, each in the place of the held rule with
    /// its id, the others staying as they are, as `applyChangedSharedRules` takes a whole list
    /// (the cost is that of the edited rules alone). False, taking nothing, when the runtime does
    /// not hold each id exactly once: the caller hands the whole list over then. By default it
    /// puts them into `currentRules()` and applies those.
    virtual QCoro::Task<bool> applyEditedSharedRules(SharedAutomationRules edited,
                                                     QHash<QUuid, bool> validity) {
        std::optional<std::vector<AutomationRule>> rules = currentRulesWith(edited);
        if (!rules) {
            co_return false;
        }
        co_await applyChangedRules(std::move(*rules), std::move(validity));
        co_return true;
    }
    /// The same, arming the edited rules anew as `rearmChangedSharedRules` does; false also when
    /// that fails. By default it puts them into `currentRules()` and re-arms those.
    virtual QCoro::Task<bool> rearmEditedSharedRules(SharedAutomationRules edited,
                                                     QHash<QUuid, bool> validity) {
        std::optional<std::vector<AutomationRule>> rules = currentRulesWith(edited);
        if (!rules) {
            co_return false;
        }
        SharedAutomationRules shared;
        shared.reserve(rules->size());
        for (AutomationRule& rule : *rules) {
            shared.push_back(std::make_shared<const AutomationRule>(std::move(rule)));
        }
        co_return co_await rearmChangedSharedRules(std::move(shared), std::move(validity));
    }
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
    virtual void applyClearStatuses(QSet<QUuid> ruleIDs) = 0;

    /// For holders that must not keep the runtime alive: empty once it is gone.
    std::weak_ptr<RuleStoreRuntime> weakReference() const { return m_anchor.reference(); }

private:
    /// `currentRules()` with each of `edited` in place of the one rule of its id; none when an id
    /// is missing or held twice.
    std::optional<std::vector<AutomationRule>> currentRulesWith(const SharedAutomationRules& edited) const {
        std::vector<AutomationRule> rules = currentRules();
        for (const SharedAutomationRule& rule : edited) {
            const auto matches = [&](const AutomationRule& held) {
                return held.id == rule->id;
            };
            const auto found = std::find_if(rules.begin(), rules.end(), matches);
            if (found == rules.end() || std::find_if(std::next(found), rules.end(), matches) != rules.end()) {
                return std::nullopt;
            }
            *found = *rule;
        }
        return rules;
    }

    WeakAnchor<RuleStoreRuntime> m_anchor{this};
};

} // namespace mivo
