#pragma once

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "engine/triggers/rule_trigger_subscription_key.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace mivo {

/// What handing one provider its subscription set came to.
struct RuleTriggerReconcileOutcome {
    enum class Status {
        /// Took a non-empty set and is observing.
        active,
        /// Holds an empty set, or has none and needs none.
        inactive,
        /// Did not take its non-empty set.
        failed,
    };

    RuleComponentKey componentKey;
    /// Key order; empty for an inactive outcome of a provider whose stream ended.
    std::vector<RuleTriggerSubscriptionKey> requestedSubscriptionKeys;
    qsizetype requestedSubscriptionCount = 0;
    /// How often `update` was called for this outcome (0: not at all).
    int attemptCount = 0;
    Status status = Status::inactive;
    /// Present exactly when `status` is `failed`.
    std::optional<RuleTriggerReconcileFailure> failure;

    friend bool operator==(const RuleTriggerReconcileOutcome&, const RuleTriggerReconcileOutcome&) = default;
};

/// "active", "inactive" or "failed".
QString rawValue(RuleTriggerReconcileOutcome::Status status);
/// Exactly one of the three lower-case texts; none for anything else.
std::optional<RuleTriggerReconcileOutcome::Status> reconcileStatusFromRawValue(const QString& text);

/// The result of one reconciliation of every provider.
struct RuleTriggerReconcileResult {
    /// The components whose outcome is `active`, and those whose failure names only some of
    /// the requested keys: the provider serves the others.
    QSet<RuleComponentKey> activeComponentKeys;
    /// The failure of every failed outcome, in outcome order, each one a provider threw
    /// alongside another in its place.
    QList<RuleTriggerReconcileFailure> failures;
    /// One per registered provider in provider order, then one per requested component
    /// without provider.
    QList<RuleTriggerReconcileOutcome> outcomes;
};

} // namespace mivo
