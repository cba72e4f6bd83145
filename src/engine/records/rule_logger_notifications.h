#pragma once

#include "engine/records/rule_logger_stored_entry.h"

#include <QString>
#include <QVariantMap>
#include <memory>

namespace mivo {

/// Posted on the NotificationHub once for every entry the logger records, before the entry
/// is written, with the entry in the payload (ruleLoggerEntryPayload).
inline const QString kRuleLoggerDidRecordEntry = QStringLiteral("Mivo.RuleLogger.didRecordEntry");

/// The payload key that carries the recorded RuleLoggerStoredEntry.
inline const QString kRuleLoggerEntryPayloadKey = QStringLiteral("entry");

/// The payload of kRuleLoggerDidRecordEntry for `entry`.
QVariantMap ruleLoggerEntryPayload(const RuleLoggerStoredEntry& entry);
/// The payload of kRuleLoggerDidRecordEntry for an entry shared with its other readers, which
/// only read it.
QVariantMap ruleLoggerEntryPayload(std::shared_ptr<RuleLoggerStoredEntry> entry);

/// The entry a payload carries, inside the payload (valid while `payload` is, shared by every
/// copy of it); nullptr when the key is missing or holds something else.
const RuleLoggerStoredEntry* ruleLoggerEntryInPayload(const QVariantMap& payload);

/// The entry a payload carries when nothing else holds it any more (no other copy of the
/// payload, no other reader of the entry), for the last reader to move from; nullptr when
/// something still shares it or the payload holds no entry. Main thread.
RuleLoggerStoredEntry* ruleLoggerEntryOwnedBy(QVariantMap& payload);

} // namespace mivo
