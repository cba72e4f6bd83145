#pragma once

#include "engine/records/rule_logger_item_kind.h"
#include "engine/records/rule_logger_logged_value.h"

#include <QUuid>
#include <optional>

namespace mivo {

class JsonTextWriter;

/// The trigger, condition or action a log entry is about.
struct RuleLoggerItem {
    RuleLoggerItemKind kind = RuleLoggerItemKind::action;
    std::optional<QUuid> nodeID{};
    std::optional<QString> nodeTitle{};
    std::optional<QUuid> instanceID{};
    /// The component key of a trigger or action ("action.control.delay"), the variable key of
    /// a condition.
    QString key{};
    /// The display title (a condition's: its variable's title).
    QString title{};
    std::optional<QString> summary{};
    /// The instance's position within its node, from 1 (placeholders counted).
    std::optional<qint64> index{};
    RuleLoggerDetails details{};

    /// Absent members are left out; "details" is always written and required on reading.
    QJsonObject toJson() const;
    /// Writes what `toJson` holds, as the writer writes it, without making it first.
    void writeJson(JsonTextWriter& writer) const;
    /// Throws RuleDecodingError.
    static RuleLoggerItem fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerItem&, const RuleLoggerItem&) = default;
};

} // namespace mivo
