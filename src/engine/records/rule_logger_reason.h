#pragma once

#include "engine/records/rule_logger_logged_value.h"

namespace mivo {

/// Why a run, a step or a wait ended as it did: a snake_case code and what the producer
/// recorded with it.
struct RuleLoggerReason {
    /// The text key (in the "ExecutionLogs" table) and English text of a code.
    struct TextEntry {
        QString key{};
        QString englishText{};
    };

    QString code{};
    RuleLoggerDetails details{};

    /// The row of `code` (compared exactly), or the "Execution result: {code}" row for any
    /// other code.
    static TextEntry textEntry(const QString& code);
    /// The sentence the user reads for `code`, in the user's language. A translation of the
    /// fallback row is used only when it carries the same placeholders.
    static QString localizedText(const QString& code);

    /// {"code": …, "details": {…}}; both members are always written and required on reading.
    QJsonObject toJson() const;
    /// Throws RuleDecodingError.
    static RuleLoggerReason fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerReason&, const RuleLoggerReason&) = default;
};

} // namespace mivo
