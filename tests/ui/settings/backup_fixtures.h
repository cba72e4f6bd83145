#pragma once

#include "storage/rule_backup_calendar.h"
#include "storage/rule_backup_snapshot.h"

#include <QTimeZone>

namespace mivo::test {

/// Backups dated on 2026-12-17 in UTC, read with an en_US calendar in UTC.
inline RuleBackupCalendar backupCalendar() {
    return RuleBackupCalendar(QByteArrayLiteral("UTC"), QStringLiteral("en_US"));
}

inline RuleBackupSnapshot backup(RuleBackupTier tier, const QString& name, int hour, int minute,
                                 bool matches = false, int rules = 1) {
    RuleBackupSnapshot snapshot;
    snapshot.id = ruleBackupTierRawValue(tier) + QLatin1Char(':') + name;
    snapshot.tier = tier;
    snapshot.createdAt = QDateTime(QDate(2026, 12, 17), QTime(hour, minute), QTimeZone::utc());
    snapshot.byteCount = 2048;
    for (int i = 1; i <= rules; ++i) {
        snapshot.ruleTitles << QStringLiteral("Rule %1").arg(i);
    }
    snapshot.matchesCurrentRules = matches;
    return snapshot;
}

inline RuleBackupSnapshot currentRules() {
    return backup(RuleBackupTier::current, QStringLiteral("rules.json"), 16, 0);
}

inline RuleBackupSnapshot unavailable(RuleBackupSnapshot snapshot, const QString& reason) {
    snapshot.validation = RuleBackupValidation::invalid(reason);
    snapshot.ruleTitles.clear();
    return snapshot;
}

} // namespace mivo::test
