#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace mivo {

class JsonRef;

class Clock;

/// Bookkeeping of a group. Unlike a rule's orders, `rootOrder` is always present.
struct RuleGroupMetadata {
    QDateTime createdAt;
    QDateTime updatedAt;
    /// Position among the top-level entries of the sidebar.
    double rootOrder = 0;

    /// Sets `updatedAt` to ruleTimestamp(clock).
    void markUpdated(const Clock& clock);

    QJsonObject toJson() const;
    /// All three members are required. Throws RuleDecodingError.
    static RuleGroupMetadata fromJson(const QJsonValue& json);
    static RuleGroupMetadata fromJson(const JsonRef& json);

    friend bool operator==(const RuleGroupMetadata&, const RuleGroupMetadata&) = default;
};

/// A named folder of rules in the sidebar. Membership lives in each rule's `groupID`; a group
/// holds no list of its rules.
struct RuleGroup {
    QUuid id;
    QString title;
    RuleGroupMetadata metadata;

    QJsonObject toJson() const;
    /// All three members are required. Throws RuleDecodingError.
    static RuleGroup fromJson(const QJsonValue& json);
    static RuleGroup fromJson(const JsonRef& json);

    friend bool operator==(const RuleGroup&, const RuleGroup&) = default;
};

} // namespace mivo
