#pragma once

#include "platform/async_event.h"
#include "platform/rule_coded_error.h"
#include "storage/rule_backup_calendar.h"
#include "storage/rule_backup_snapshot.h"
#include "ui/settings/rule_backup_settings_section.h"

#include <QStringList>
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

/// A store that answers from what the test put in, optionally held until released.
class FakeBackupSource final : public RuleBackupSettingsSource {
public:
    QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups() override {
        ++listCount;
        const AsyncEvent release = listRelease;
        co_await release.wait();
        if (listFailure) {
            throw RuleCodedError(QStringLiteral("list_failed"), *listFailure);
        }
        co_return list;
    }
    QCoro::Task<void> restoreBackup(RuleBackupSnapshot snapshot) override {
        restored << snapshot.id;
        if (restoreFailure) {
            throw RuleCodedError(QStringLiteral("restore_failed"), *restoreFailure);
        }
        co_return;
    }
    void holdLists() { listRelease = AsyncEvent(); }
    void releaseLists() { listRelease.set(); }

    std::vector<RuleBackupSnapshot> list;
    std::optional<QString> listFailure;
    std::optional<QString> restoreFailure;
    QStringList restored;
    int listCount = 0;
    AsyncEvent listRelease = released();

private:
    static AsyncEvent released() {
        AsyncEvent event;
        event.set();
        return event;
    }
};

} // namespace mivo::test
