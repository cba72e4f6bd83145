#include "engine/records/rule_logger_notifications.h"

namespace mivo {

QVariantMap ruleLoggerEntryPayload(const RuleLoggerStoredEntry& entry) {
    return {{kRuleLoggerEntryPayloadKey, QVariant::fromValue(entry)}};
}

std::optional<RuleLoggerStoredEntry> ruleLoggerEntryFromPayload(const QVariantMap& payload) {
    const auto found = payload.constFind(kRuleLoggerEntryPayloadKey);
    if (found == payload.constEnd() || found->metaType() != QMetaType::fromType<RuleLoggerStoredEntry>()) {
        return std::nullopt;
    }
    return found->value<RuleLoggerStoredEntry>();
}

} // namespace mivo
