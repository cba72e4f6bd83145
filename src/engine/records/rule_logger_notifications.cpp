#include "engine/records/rule_logger_notifications.h"

#include <atomic>

namespace mivo {

namespace {

using SharedEntry = std::shared_ptr<RuleLoggerStoredEntry>;

} // namespace

QVariantMap ruleLoggerEntryPayload(const RuleLoggerStoredEntry& entry) {
    return ruleLoggerEntryPayload(std::make_shared<RuleLoggerStoredEntry>(entry));
}

QVariantMap ruleLoggerEntryPayload(SharedEntry entry) {
    // The entry itself is shared, not copied into the payload: the logger hands the same one to
    // its writer.
    return {{kRuleLoggerEntryPayloadKey, QVariant::fromValue(std::move(entry))}};
}

const RuleLoggerStoredEntry* ruleLoggerEntryInPayload(const QVariantMap& payload) {
    const auto found = payload.constFind(kRuleLoggerEntryPayloadKey);
    if (found == payload.constEnd() || found->metaType() != QMetaType::fromType<SharedEntry>()) {
        return nullptr;
    }
    return static_cast<const SharedEntry*>(found->constData())->get();
}

RuleLoggerStoredEntry* ruleLoggerEntryOwnedBy(QVariantMap& payload) {
    if (!ruleLoggerEntryInPayload(payload) || !payload.isDetached()) {
        return nullptr;
    }
    // Neither lookup copies: the map is this payload's alone, and a variant that still shares
    // its value with a copy hands out a copy of the pointer, which then counts as a holder.
    QVariant& value = *payload.find(kRuleLoggerEntryPayloadKey);
    SharedEntry& entry = *static_cast<SharedEntry*>(value.data());
    if (entry.use_count() != 1) {
        return nullptr;
    }
    // The other holders (the logger's writer) let go with a release: what they read of the
    // entry happens before it is moved from here.
    std::atomic_thread_fence(std::memory_order_acquire);
    return entry.get();
}

} // namespace mivo
