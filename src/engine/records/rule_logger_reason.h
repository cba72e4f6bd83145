#pragma once

#include "engine/records/rule_logger_logged_value.h"

namespace mivo {

class JsonTextWriter;

/// Why a run, a step or a wait ended as it did: a snake_case code and what the producer
/// recorded with it.
///
/// Deliberately not an aggregate: reasons are built inline in the arguments of awaited calls
/// (`co_await finish(stopped({code, {}}))`), and GCC 12 destroys the members of an aggregate
/// initialised inside a `co_await` expression twice. For a code held on the heap that took a
/// reference from the one string that every copy of the outcome shares, and the store freed it
/// while a snapshot still held it. Brace initialisation through a constructor is not affected.
struct RuleLoggerReason {
    /// The text key (in the "ExecutionLogs" table) and English text of a code.
    struct TextEntry {
        QString key{};
        QString englishText{};
    };

    RuleLoggerReason() = default;
    // Not explicit: `{code}` and `{code, details}` stay the way a reason is written.
    RuleLoggerReason(QString code, RuleLoggerDetails details = {})
        : code(std::move(code))
        , details(std::move(details)) {}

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
    /// Writes what `toJson` holds, as the writer writes it, without making it first.
    void writeJson(JsonTextWriter& writer) const;
    /// Throws RuleDecodingError.
    static RuleLoggerReason fromJson(const QJsonValue& json);

    friend bool operator==(const RuleLoggerReason&, const RuleLoggerReason&) = default;
};

} // namespace mivo
