#pragma once

#include "model/document/rule_node.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace mivo {

class JsonRef;

class Clock;

/// The clock's time as documents keep it: UTC, whole seconds. Timestamps set from the clock go
/// through here, so a rule equals itself after it is saved and read back.
QDateTime ruleTimestamp(const Clock& clock);

/// Bookkeeping of one rule: timestamps, group membership and sidebar placement.
struct RuleMetadata {
    QDateTime createdAt;
    QDateTime updatedAt;
    /// The group that holds the rule; absent at the top level of the sidebar.
    std::optional<QUuid> groupID;
    /// Position among the top-level entries (rules without a group, and groups).
    std::optional<double> rootOrder;
    /// Position among the rules of its group.
    std::optional<double> groupOrder;

    /// Sets `updatedAt` to ruleTimestamp(clock).
    void markUpdated(const Clock& clock);

    /// "groupID", "rootOrder" and "groupOrder" only when present. Throws RuleCodedError for a
    /// date-time that cannot be written.
    QJsonObject toJson() const;
    /// Throws RuleDecodingError.
    static RuleMetadata fromJson(const QJsonValue& json);
    static RuleMetadata fromJson(const JsonRef& json);

    friend bool operator==(const RuleMetadata&, const RuleMetadata&) = default;
};

/// One automation rule. A plain value: copying copies the whole tree; equality is structural
/// and deep, down to every configured value.
struct AutomationRule {
    QUuid id;
    /// May be empty.
    QString title;
    /// Only enabled rules are armed.
    bool isEnabled = true;
    RuleStartBehavior startBehavior = RuleStartBehavior::runAutomatically;
    RuleNotificationBehavior notificationBehavior = RuleNotificationBehavior::staySilent;
    /// The root; always a trigger node in a valid rule.
    RuleNode ruleData;
    RuleMetadata metadata;

    /// All seven members. Throws what RuleNode::toJson and RuleMetadata::toJson throw.
    QJsonObject toJson() const;
    /// All seven members are required. Throws RuleDecodingError.
    static AutomationRule fromJson(const QJsonValue& json, const RuleInstanceCompletion& complete = {});
    static AutomationRule fromJson(const JsonRef& json, const RuleInstanceCompletion& complete = {});

    friend bool operator==(const AutomationRule&, const AutomationRule&) = default;
};

} // namespace mivo
