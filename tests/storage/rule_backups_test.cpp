#include "storage/file_operations.h"
#include "storage/rule_backups.h"
#include "storage/storage_file_error.h"
#include "storage/storage_preparation.h"
#include "storage_test_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::exists;
using test::namesIn;
using test::readFile;
using test::utc;
using test::writeFile;

class RuleBackupsTest : public ::testing::Test {
protected:
    void SetUp() override { createStorageFolders(storage.locations()); }

    QString tier(RuleBackupTier t) const { return ruleBackupTierFolder(rules, t); }
    QString in(RuleBackupTier t, const QString& name) const { return tier(t) + "/" + name; }

    /// What a save does to the files: back up the file being replaced, then write the new one,
    /// which the file system stamps with the time of the write.
    void save(const QByteArray& content, const QDateTime& now) {
        if (exists(rules)) {
            rotateTimedBackups(rules, now, calendar);
            rotateLatestBackups(rules);
        }
        writeFile(rules, content, now);
    }

    test::TemporaryStorage storage;
    QString rules = storage.rulesFile();
    RuleBackupCalendar calendar{"UTC", "de_DE"};
};

TEST_F(RuleBackupsTest, SavesWithinAMinuteKeepTheFirstReplacedVersionAndShiftLatest) {
    writeFile(rules, "A", utc("2025-01-31T09:59:50Z"));
    save("B", utc("2025-01-31T10:00:10Z"));
    save("C", utc("2025-01-31T10:00:20Z"));
    save("D", utc("2025-01-31T10:00:30Z"));

    EXPECT_EQ(namesIn(tier(RuleBackupTier::minutes)),
              (QStringList{"rules.minute.2025-01-31-09-59.json", "rules.minute.2025-01-31-10-00.json"}));
    EXPECT_EQ(readFile(in(RuleBackupTier::minutes, "rules.minute.2025-01-31-09-59.json")), "A");
    EXPECT_EQ(readFile(in(RuleBackupTier::minutes, "rules.minute.2025-01-31-10-00.json")), "B");
    // A copy keeps the time its content was saved.
    EXPECT_EQ(
        QFileInfo(in(RuleBackupTier::minutes, "rules.minute.2025-01-31-09-59.json")).lastModified().toUTC(),
        utc("2025-01-31T09:59:50Z"));
    EXPECT_EQ(namesIn(tier(RuleBackupTier::hourly)), QStringList{"rules.hourly.2025-01-31-09.json"});
    EXPECT_EQ(readFile(in(RuleBackupTier::hourly, "rules.hourly.2025-01-31-09.json")), "A");
    EXPECT_TRUE(namesIn(tier(RuleBackupTier::daily)).isEmpty());

    EXPECT_EQ(readFile(latestBackupPath(rules, 1)), "C");
    EXPECT_EQ(readFile(latestBackupPath(rules, 2)), "B");
    EXPECT_EQ(readFile(latestBackupPath(rules, 3)), "A");
    EXPECT_FALSE(exists(latestBackupPath(rules, 4)));
    EXPECT_EQ(readFile(unnumberedLatestBackupPath(rules)), "C");
    EXPECT_EQ(readFile(rules), "D");
    // No staging or temporary file is left anywhere.
    for (RuleBackupTier t : {RuleBackupTier::latest, RuleBackupTier::minutes, RuleBackupTier::hourly}) {
        for (const QString& name : namesIn(tier(t))) {
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        }
    }
    EXPECT_EQ(namesIn(storage.locations().rulesFolder()), (QStringList{"Backups", "rules.json"}));
}

TEST_F(RuleBackupsTest, FirstSaveAfterMidnightStampsEveryTierWithThePreviousEvening) {
    writeFile(rules, "evening", utc("2025-01-31T22:00:00Z"));
    save("morning", utc("2025-02-01T00:00:05Z"));
    EXPECT_EQ(namesIn(tier(RuleBackupTier::minutes)), QStringList{"rules.minute.2025-01-31-22-00.json"});
    EXPECT_EQ(namesIn(tier(RuleBackupTier::hourly)), QStringList{"rules.hourly.2025-01-31-22.json"});
    EXPECT_EQ(namesIn(tier(RuleBackupTier::daily)), QStringList{"rules.daily.2025-01-31.json"});
    EXPECT_EQ(namesIn(tier(RuleBackupTier::weekly)), QStringList{"rules.weekly.2025-W05.json"});
    EXPECT_EQ(namesIn(tier(RuleBackupTier::monthly)), QStringList{"rules.monthly.2025-01.json"});
    EXPECT_EQ(readFile(in(RuleBackupTier::monthly, "rules.monthly.2025-01.json")), "evening");
}

TEST_F(RuleBackupsTest, StampsFollowTheUsersTimeZone) {
    calendar = RuleBackupCalendar("Asia/Tokyo", "ja_JP");
    // 23:30 UTC is already the next morning in Tokyo, the same day as the save.
    writeFile(rules, "A", utc("2025-01-31T23:30:00Z"));
    save("B", utc("2025-02-01T01:30:00Z"));
    EXPECT_EQ(namesIn(tier(RuleBackupTier::minutes)), QStringList{"rules.minute.2025-02-01-08-30.json"});
    EXPECT_EQ(namesIn(tier(RuleBackupTier::hourly)), QStringList{"rules.hourly.2025-02-01-08.json"});
    EXPECT_TRUE(namesIn(tier(RuleBackupTier::daily)).isEmpty());
}

TEST_F(RuleBackupsTest, ALaterDayOfTheSameWeekReplacesTheWeeksCopyInPlace) {
    writeFile(rules, "monday", utc("2025-01-27T10:00:00Z"));
    save("tuesday", utc("2025-01-28T10:00:00Z"));
    save("wednesday", utc("2025-01-29T10:00:00Z"));
    EXPECT_EQ(namesIn(tier(RuleBackupTier::weekly)), QStringList{"rules.weekly.2025-W05.json"});
    EXPECT_EQ(readFile(in(RuleBackupTier::weekly, "rules.weekly.2025-W05.json")), "tuesday");
    EXPECT_EQ(namesIn(tier(RuleBackupTier::daily)),
              (QStringList{"rules.daily.2025-01-27.json", "rules.daily.2025-01-28.json"}));
}

TEST_F(RuleBackupsTest, ASixthLatestVersionDropsTheOldestSlot) {
    QDateTime now = utc("2025-01-31T10:00:00Z");
    writeFile(rules, "v0", now);
    for (int version = 1; version <= 6; ++version) {
        now = now.addSecs(1);
        save(QByteArray("v") + QByteArray::number(version), now);
    }
    for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_EQ(readFile(latestBackupPath(rules, slot)), QByteArray("v") + QByteArray::number(6 - slot));
    }
    EXPECT_EQ(readFile(unnumberedLatestBackupPath(rules)), "v5");
    EXPECT_EQ(namesIn(tier(RuleBackupTier::latest)).size(), 6);
}

TEST_F(RuleBackupsTest, EveryTierIsPrunedToItsLimitOldestNameFirst) {
    struct Case {
        RuleBackupTier tier;
        int limit;
    };
    const std::vector<Case> cases{{RuleBackupTier::minutes, 60}, {RuleBackupTier::hourly, 24},
                                  {RuleBackupTier::daily, 7},    {RuleBackupTier::weekly, 4},
                                  {RuleBackupTier::monthly, 6},  {RuleBackupTier::beforeRestore, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ruleBackupTierRawValue(c.tier).toStdString());
        const QString prefix = ruleBackupTierPrefix(rules, c.tier);
        for (int i = 0; i <= c.limit; ++i) {
            writeFile(in(c.tier, prefix + QStringLiteral("2025-%1.json").arg(i, 3, 10, QLatin1Char('0'))),
                      "x");
        }
        // Not the tier's files: another extension, another stem.
        writeFile(in(c.tier, prefix + "2000-000.txt"), "x");
        writeFile(in(c.tier, "other" + prefix.mid(5) + "2000-000.json"), "x");
        pruneBackupTier(rules, c.tier);
        const QStringList backups = listTierBackups(tier(c.tier), prefix);
        EXPECT_EQ(backups.size(), c.limit);
        EXPECT_EQ(backups.first(),
                  prefix + QStringLiteral("2025-%1.json").arg(c.limit, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(backups.last(), prefix + "2025-001.json");
        EXPECT_EQ(namesIn(tier(c.tier)).size(), c.limit + 2);
    }
}

TEST_F(RuleBackupsTest, BackupSourcesAndRecoveryCandidatesInTheirOrder) {
    writeFile(rules, "current");
    writeFile(latestBackupPath(rules, 2), "slot 2");
    writeFile(unnumberedLatestBackupPath(rules), "unnumbered");
    const QString older = in(RuleBackupTier::minutes, "rules.minute.2025-01-31-10-00.json");
    const QString newer = in(RuleBackupTier::minutes, "rules.minute.2025-01-31-10-01.json");
    const QString daily = in(RuleBackupTier::daily, "rules.daily.2025-01-30.json");
    const QString restore =
        in(RuleBackupTier::beforeRestore, "rules.before-restore.2025-01-31T10-00-00Z-X.json");
    writeFile(older, "", utc("2025-01-31T10:00:00Z"));
    writeFile(newer, "", utc("2025-01-31T10:01:00Z"));
    // Modified later than both minute copies, so it leads the timed candidates.
    writeFile(daily, "", utc("2025-01-31T11:00:00Z"));
    writeFile(restore, "");

    const std::vector<RuleBackupSource> sources = listBackupSources(rules);
    const std::vector<RuleBackupSource> expectedSources{
        {RuleBackupTier::current, rules}, {RuleBackupTier::latest, latestBackupPath(rules, 2)},
        {RuleBackupTier::minutes, newer}, {RuleBackupTier::minutes, older},
        {RuleBackupTier::daily, daily},   {RuleBackupTier::beforeRestore, restore},
    };
    EXPECT_EQ(sources, expectedSources);

    const std::vector<RuleBackupSource> candidates = recoveryCandidates(rules);
    ASSERT_EQ(candidates.size(), 15u);
    EXPECT_EQ(candidates[0].path, latestBackupPath(rules, 1));
    EXPECT_EQ(candidates[5].path, unnumberedLatestBackupPath(rules));
    EXPECT_EQ(candidates[6].path, ruleBackupsFolder(rules) + "/rules.backup.1.json");
    EXPECT_EQ(candidates[11].path, ruleBackupsFolder(rules) + "/rules.backup.json");
    EXPECT_EQ(candidates[12].path, daily);
    EXPECT_EQ(candidates[13].path, newer);
    EXPECT_EQ(candidates[14].path, older);

    // A timed folder that cannot be listed leaves only the twelve latest names.
    QDir(tier(RuleBackupTier::monthly)).removeRecursively();
    writeFile(tier(RuleBackupTier::monthly), "not a folder");
    EXPECT_EQ(recoveryCandidates(rules).size(), 12u);
    EXPECT_THROW(listBackupSources(rules), StorageFileError);
}

TEST_F(RuleBackupsTest, ATimedStepThatFailsLeavesTheRulesFileAndEarlierCopies) {
    writeFile(rules, "A", utc("2025-01-30T10:00:00Z"));
    QDir(tier(RuleBackupTier::weekly)).removeRecursively();
    writeFile(tier(RuleBackupTier::weekly), "not a folder");
    EXPECT_THROW(rotateTimedBackups(rules, utc("2025-01-31T10:00:00Z"), calendar), StorageFileError);
    EXPECT_EQ(readFile(rules), "A");
    EXPECT_EQ(namesIn(tier(RuleBackupTier::daily)), QStringList{"rules.daily.2025-01-30.json"});
}

TEST(AtomicFileWriteTest, ReplacesWholeAndNamesTheFailedStage) {
    test::TemporaryStorage storage;
    const QString folder = storage.root() + "/folder";
    const QString target = folder + "/file.json";
    writeFile(target, "old");
    writeFileAtomically(target, "new", utc("2025-01-31T10:00:00Z"));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(QFileInfo(target).lastModified().toUTC(), utc("2025-01-31T10:00:00Z"));

    struct Case {
        const char* name;
        QString destination;
        StorageFileOperation stage;
    };
    QDir().mkpath(folder + "/occupied/inner");
    const std::vector<Case> cases{
        {"missing folder", storage.root() + "/missing/file.json", StorageFileOperation::createTemporaryFile},
        {"a folder in the way", folder + "/occupied", StorageFileOperation::replace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writeFileAtomically(c.destination, "bytes");
            ADD_FAILURE() << "expected a failure";
        } catch (const StorageFileError& error) {
            EXPECT_EQ(error.operation(), c.stage);
        }
    }
    // The temporary file of the failed replacement is gone.
    EXPECT_EQ(namesIn(folder), (QStringList{"file.json", "occupied"}));
}

} // namespace
} // namespace mivo
