#pragma once

#include <QJsonObject>
#include <QUuid>

namespace mivo {

class JsonTextWriter;

/// The rule a run belongs to, as it was when an entry was made.
struct RuleLoggerRuleReference {
    QUuid id{};
    QString title{};

    QJsonObject toJson() const;
    /// Writes what `toJson` holds, as the writer writes it, without making it first.
    void writeJson(JsonTextWriter& writer) const;
    /// Throws RuleDecodingError.
    static RuleLoggerRuleReference fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerRuleReference&, const RuleLoggerRuleReference&) = default;
};

} // namespace mivo
