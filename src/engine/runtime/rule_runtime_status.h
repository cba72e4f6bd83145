#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace mivo {

/// What the runtime keeps of one enabled rule: whether it listens and why not.
struct RuleRuntimeStatus {
    QUuid ruleID{};
    bool isListening = false;
    bool isRunning = false;
    std::optional<QDateTime> lastTriggeredAt{};
    /// The stable code of the last arming, provider or run failure.
    std::optional<QString> lastErrorCode{};

    friend bool operator==(const RuleRuntimeStatus&, const RuleRuntimeStatus&) = default;
};

} // namespace mivo
