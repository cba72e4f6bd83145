#include "engine/records/rule_logger_notifications.h"

namespace mivo {

QVariantMap ruleLoggerEntryPayload(const RuleLoggerStoredEntry& entry) {
    return {{kRuleLoggerEntryPayloadKey, QVariant::fromValue(entry)}};
}

const RuleLoggerStoredEntry* ruleLoggerEntryInPayload(const QVariantMap& payload) {
    const auto found = payload.constFind(kRuleLoggerEntryPayloadKey);
    if (found == payload.constEnd() || found->metaType() != QMetaType::fromType<RuleLoggerStoredEntry>()) {
        return nullptr;
    }
    return static_cast<const RuleLoggerStoredEntry*>(found->constData());
}

} // namespace mivo
