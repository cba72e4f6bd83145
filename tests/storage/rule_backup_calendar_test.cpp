#include "storage/rule_backup_calendar.h"
#include "storage/rule_backups.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::utc;

TEST(RuleBackupCalendarTest, LocalFieldsAndTheLocalesWeekRules) {
    struct Case {
        const char* zone;
        const char* locale;
        const char* moment;
        QString minute;
        QString week;
    };
    const std::vector<Case> cases{
        // New Year on a Sunday: ISO rules put it in the last week of 2022, US rules in week 1.
        {"Europe/Berlin", "de_DE", "2023-01-01T12:00:00Z", "2023-01-01-13-00", "2022-W52"},
        {"Europe/Berlin", "en_US", "2023-01-01T12:00:00Z", "2023-01-01-13-00", "2023-W01"},
        {"Europe/Berlin", "en_GB", "2021-01-02T12:00:00Z", "2021-01-02-13-00", "2020-W53"},
        {"America/New_York", "en_US", "2021-01-02T12:00:00Z", "2021-01-02-07-00", "2021-W01"},
        // The local day is already the next one.
        {"Europe/Berlin", "de_DE", "2025-01-31T23:30:00Z", "2025-02-01-00-30", "2025-W05"},
        // Just after the spring-forward gap.
        {"America/New_York", "en_US", "2025-03-09T07:30:00Z", "2025-03-09-03-30", "2025-W11"},
        {"UTC", "C", "2025-01-31T08:15:59Z", "2025-01-31-08-15", "2025-W05"},
    };
    const QString rulesFile = "/data/Mivo/Rules/rules.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.locale + " " + c.moment);
        const RuleBackupCalendar calendar(c.zone, c.locale);
        const QString backups = "/data/Mivo/Rules/Backups/";
        EXPECT_EQ(timedBackupPath(rulesFile, RuleBackupTier::minutes, calendar, utc(c.moment)),
                  backups + "Minutes/rules.minute." + c.minute + ".json");
        EXPECT_EQ(timedBackupPath(rulesFile, RuleBackupTier::weekly, calendar, utc(c.moment)),
                  backups + "Weekly/rules.weekly." + c.week + ".json");
    }
}

TEST(RuleBackupCalendarTest, EveryTiersNameForOneMoment) {
    const RuleBackupCalendar calendar("UTC", "de_DE");
    const QString rulesFile = "/r/Rules/rules.json";
    const QDateTime moment = utc("2025-01-31T08:15:00Z");
    EXPECT_EQ(timedBackupPath(rulesFile, RuleBackupTier::hourly, calendar, moment),
              "/r/Rules/Backups/Hourly/rules.hourly.2025-01-31-08.json");
    EXPECT_EQ(timedBackupPath(rulesFile, RuleBackupTier::daily, calendar, moment),
              "/r/Rules/Backups/Daily/rules.daily.2025-01-31.json");
    EXPECT_EQ(timedBackupPath(rulesFile, RuleBackupTier::monthly, calendar, moment),
              "/r/Rules/Backups/Monthly/rules.monthly.2025-01.json");
    EXPECT_EQ(latestBackupPath(rulesFile, 1), "/r/Rules/Backups/Latest/rules.backup.1.json");
    EXPECT_EQ(unnumberedLatestBackupPath(rulesFile), "/r/Rules/Backups/Latest/rules.backup.json");
    const QUuid id("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    EXPECT_EQ(beforeRestoreBackupPath(rulesFile, moment, id),
              "/r/Rules/Backups/Before Restore/rules.before-restore.2025-01-31T08-15-00Z-"
              "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json");
}

} // namespace
} // namespace mivo
