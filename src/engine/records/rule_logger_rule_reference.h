#pragma once

#include <QJsonObject>
#include <QUuid>

namespace mivo {

/// The rule a run belongs to, as it was when an entry was made.
struct RuleLoggerRuleReference {
    QUuid id{};
    QString title{};

    QJsonObject toJson() const;
    /// Throws RuleDecodingError.
    static RuleLoggerRuleReference fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerRuleReference&, const RuleLoggerRuleReference&) = default;
};

} // namespace mivo
