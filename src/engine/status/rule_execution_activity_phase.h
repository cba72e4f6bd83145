#pragma once

#include "engine/status/rule_execution_duration_unit.h"

#include <QString>
#include <variant>

namespace mivo {

/// What a run in progress is doing: waiting out a delay, waiting for a condition, or any
/// other work. Action handlers report it as their run goes on.
class RuleExecutionActivityPhase final {
public:
    enum class Case { delaying, waitingUntil, running };

    struct Delaying {
        /// The delay's length in `unit` (1.5 minutes is ninety seconds).
        double duration = 0;
        RuleExecutionDurationUnit unit = RuleExecutionDurationUnit::seconds;

        friend bool operator==(const Delaying&, const Delaying&) = default;
    };

    struct WaitingUntil {
        /// The one-line text of the condition waited for.
        QString conditionSummary{};

        friend bool operator==(const WaitingUntil&, const WaitingUntil&) = default;
    };

    static RuleExecutionActivityPhase delaying(double duration, RuleExecutionDurationUnit unit) {
        return RuleExecutionActivityPhase(Delaying{duration, unit});
    }
    static RuleExecutionActivityPhase waitingUntil(QString conditionSummary) {
        return RuleExecutionActivityPhase(WaitingUntil{std::move(conditionSummary)});
    }
    static RuleExecutionActivityPhase running() { return RuleExecutionActivityPhase(std::monostate()); }

    Case phaseCase() const noexcept { return static_cast<Case>(m_payload.index()); }
    /// The payload of the case, or nullptr for another case.
    const Delaying* delay() const { return std::get_if<Delaying>(&m_payload); }
    const WaitingUntil* wait() const { return std::get_if<WaitingUntil>(&m_payload); }

    /// Same case and equal payloads; a delay's length is compared as given, so 1.5 minutes
    /// differs from 90 seconds.
    friend bool operator==(const RuleExecutionActivityPhase&, const RuleExecutionActivityPhase&) = default;

private:
    using Payload = std::variant<Delaying, WaitingUntil, std::monostate>;

    explicit RuleExecutionActivityPhase(Payload payload)
        : m_payload(std::move(payload)) {}

    Payload m_payload;
};

} // namespace mivo
