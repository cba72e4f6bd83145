#pragma once

#include "engine/records/rule_execution_item_status.h"
#include "engine/records/rule_execution_outcome.h"

#include <optional>
#include <variant>

namespace mivo {

class JsonTextWriter;

/// The state a log entry reports: work in progress, an item's new status, or the outcome and
/// duration of a run or an action step that has ended. Written as an object with exactly one
/// member named after the case: {"running":{}}, {"item":{"status":…}},
/// {"finished":{"durationMs":…,"outcome":…}}.
class RuleLoggerExecutionResult final {
public:
    enum class Case { running, item, finished };

    struct Finished {
        RuleExecutionOutcome outcome;
        std::optional<qint64> durationMs{};
    };

    static RuleLoggerExecutionResult running();
    static RuleLoggerExecutionResult item(RuleExecutionItemStatus status);
    static RuleLoggerExecutionResult finished(RuleExecutionOutcome outcome,
                                              std::optional<qint64> durationMs = {});

    Case resultCase() const noexcept { return static_cast<Case>(m_payload.index()); }
    /// The payload of the case, or nullptr for another case.
    const RuleExecutionItemStatus* itemStatus() const {
        return std::get_if<RuleExecutionItemStatus>(&m_payload);
    }
    const Finished* finishedResult() const { return std::get_if<Finished>(&m_payload); }

    QJsonObject toJson() const;
    /// Writes what `toJson` holds, as the writer writes it, without making it first.
    void writeJson(JsonTextWriter& writer) const;
    /// Throws RuleDecodingError; "Invalid number of keys found, expected one." unless exactly
    /// one of "running", "item" and "finished" is present (other members are ignored).
    static RuleLoggerExecutionResult fromJson(const QJsonValue& json);

private:
    using Payload = std::variant<std::monostate, RuleExecutionItemStatus, Finished>;

    explicit RuleLoggerExecutionResult(Payload payload)
        : m_payload(std::move(payload)) {}

    Payload m_payload;
};

} // namespace mivo
