#include "storage/storage_file_error.h"
#include "storage/storage_preparation.h"
#include "storage_test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace mivo {
namespace {

using test::exists;
using test::namesIn;
using test::readFile;
using test::writeFile;

class StoragePreparationTest : public ::testing::Test {
protected:
    QString app(const QString& relative) const {
        return storage.locations().applicationFolder + "/" + relative;
    }
    std::vector<HandledStorageError> prepare() {
        return prepareStorage(storage.locations(), test::utc("2025-01-31T10:00:00Z"));
    }

    /// A start keeps `ours` (this process may still be writing them); once they are older than
    /// the process, the clean-up removes them and leaves every one of `others`.
    void expectStaleTemporariesRemoved(const QStringList& ours, const QStringList& others) {
        prepare();
        for (const QString& path : ours) {
            EXPECT_TRUE(exists(path)) << "a write of this process may still use " << path.toStdString();
        }
        removeStaleTemporaryFiles(storage.locations(), QDateTime::currentDateTimeUtc().addSecs(60));
        for (const QString& path : ours) {
            EXPECT_FALSE(exists(path)) << path.toStdString();
        }
        for (const QString& path : others) {
            EXPECT_TRUE(exists(path)) << path.toStdString();
        }
    }

    test::TemporaryStorage storage;
};

TEST(StorageLocationsTest, FollowsXdgFoldersAndIgnoresRelativeOnes) {
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    qputenv("XDG_CACHE_HOME", "relative/cache");
    const StorageLocations locations = StorageLocations::standard();
    EXPECT_EQ(locations.applicationFolder, "/srv/data/Mivo");
    EXPECT_EQ(locations.rulesFile(), "/srv/data/Mivo/Rules/rules.json");
    EXPECT_EQ(locations.screenshotsFolder(), QDir::homePath() + "/.cache/Mivo/Screenshots");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(StorageLocations::standard().applicationFolder, QDir::homePath() + "/.local/share/Mivo");
    qputenv("XDG_DATA_HOME", data);
    qputenv("XDG_CACHE_HOME", cache);
}

TEST_F(StoragePreparationTest, FreshAccountGetsTheWholeTreeAndNoRulesFile) {
    EXPECT_TRUE(prepare().empty());
    EXPECT_EQ(namesIn(app("")), (QStringList{"Logs", "Rules"}));
    EXPECT_EQ(namesIn(app("Rules")), QStringList{"Backups"});
    EXPECT_EQ(namesIn(app("Rules/Backups")),
              (QStringList{"Before Restore", "Daily", "Hourly", "Latest", "Minutes", "Monthly", "Weekly"}));
    EXPECT_TRUE(exists(storage.locations().screenshotsFolder()));
}

TEST_F(StoragePreparationTest, RemovesOnlyOurTemporaryFilesFromBeforeTheStart) {
    prepare();
    const QStringList ours{app("Rules/.rules.json.1A2B3C4D.tmp"),
                           app("Rules/Backups/Daily/.rules.json.0F0E0D0C.tmp")};
    const QStringList others{app("Rules/.rules.json.tmp"), app("Rules/notes.1A2B3C4D.tmp"),
                             app("Rules/.rules.json.1a2b3c4d.tmp"), app("Rules/rules.json")};
    for (const QString& path : ours + others) {
        writeFile(path, "x");
    }
    expectStaleTemporariesRemoved(ours, others);
}

TEST_F(StoragePreparationTest, RemovesTheTemporaryFilesOfALinkedRulesFileBesideTheFileItLeadsTo) {
    prepare();
    // A rules file kept in a dotfiles folder, reached through two links; what killed saves
    // through them left beside it.
    const QString dotfiles = storage.root() + "/dotfiles";
    writeFile(dotfiles + "/mivo-rules.json", "{}");
    ASSERT_EQ(::symlink("mivo-rules.json", QFile::encodeName(dotfiles + "/current.json")), 0);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(dotfiles + "/current.json"), QFile::encodeName(storage.rulesFile())), 0);
    const QStringList ours{dotfiles + "/.mivo-rules.json.1A2B3C4D.tmp",
                           dotfiles + "/.mivo-rules.json.00FF00FF.tmp"};
    // The user's own files, also those named like a temporary of another file or of the link.
    const QStringList others{
        dotfiles + "/.bashrc.1A2B3C4D.tmp",           dotfiles + "/.current.json.1A2B3C4D.tmp",
        dotfiles + "/.rules.json.1A2B3C4D.tmp",       dotfiles + "/.mivo-rules.json.1a2b3c4d.tmp",
        dotfiles + "/.mivo-rules.json.1A2B3C4D5.tmp", dotfiles + "/.mivo-rules.json.tmp",
        dotfiles + "/mivo-rules.json.1A2B3C4D.tmp",   dotfiles + "/notes.txt"};
    for (const QString& path : ours + others) {
        writeFile(path, "x");
    }
    ASSERT_EQ(readFile(storage.rulesFile()), "{}");

    expectStaleTemporariesRemoved(ours, others);
    EXPECT_EQ(readFile(storage.rulesFile()), "{}");

    // A link that leads nowhere leaves every folder but the storage's as it is.
    writeFile(dotfiles + "/.mivo-rules.json.1A2B3C4D.tmp", "x");
    ASSERT_TRUE(QFile::remove(dotfiles + "/mivo-rules.json"));
    removeStaleTemporaryFiles(storage.locations(), QDateTime::currentDateTimeUtc().addSecs(60));
    EXPECT_TRUE(exists(dotfiles + "/.mivo-rules.json.1A2B3C4D.tmp"));
}

TEST_F(StoragePreparationTest, MovesAnEarlierRulesFileOnlyWhenTheCurrentOneIsMissing) {
    writeFile(app("rules.json"), "old");
    prepare();
    EXPECT_FALSE(exists(app("rules.json")));
    EXPECT_EQ(readFile(storage.rulesFile()), "old");

    writeFile(app("rules.json"), "older");
    prepare();
    EXPECT_EQ(readFile(app("rules.json")), "older");
    EXPECT_EQ(readFile(storage.rulesFile()), "old");
}

TEST_F(StoragePreparationTest, MovesEarlierBackupsIntoLatestFromTheFirstFolderThatHoldsThem) {
    writeFile(app("Rules/Backups/rules.backup.3.json"), "rules-backups");
    writeFile(app("rules.backup.3.json"), "base");
    writeFile(app("rules.backup.1.json"), "base-1");
    writeFile(app("Backups/rules.backup.2.json"), "legacy-2");
    writeFile(app("Backups/rules.backup.json"), "legacy-unnumbered");
    writeFile(app("Rules/Backups/Latest/rules.backup.json"), "latest-unnumbered");

    prepare();

    const QString latest = app("Rules/Backups/Latest/");
    EXPECT_EQ(readFile(latest + "rules.backup.3.json"), "rules-backups");
    EXPECT_EQ(readFile(app("rules.backup.3.json")), "base");
    EXPECT_EQ(readFile(latest + "rules.backup.1.json"), "base-1");
    EXPECT_EQ(readFile(latest + "rules.backup.2.json"), "legacy-2");
    EXPECT_EQ(readFile(latest + "rules.backup.json"), "latest-unnumbered");
    // The earlier folder still holds the copy that was not moved.
    EXPECT_EQ(namesIn(app("Backups")), QStringList{"rules.backup.json"});
}

TEST_F(StoragePreparationTest, RemovesTheEarlierBackupsFolderOnlyWhenItIsEmpty) {
    writeFile(app("Backups/rules.backup.5.json"), "five");
    prepare();
    EXPECT_FALSE(exists(app("Backups")));

    writeFile(app("Backups/.hidden"), "");
    prepare();
    EXPECT_TRUE(exists(app("Backups/.hidden")));
}

TEST_F(StoragePreparationTest, PreparingTwiceMovesNothingTheSecondTime) {
    writeFile(app("rules.json"), "old");
    writeFile(app("rules.backup.4.json"), "four");
    prepare();
    const QStringList before = namesIn(app("Rules/Backups/Latest"));
    writeFile(app("rules.backup.4.json"), "another four");
    EXPECT_TRUE(prepare().empty());
    EXPECT_EQ(namesIn(app("Rules/Backups/Latest")), before);
    EXPECT_EQ(readFile(app("Rules/Backups/Latest/rules.backup.4.json")), "four");
}

TEST_F(StoragePreparationTest, AFileWhereAFolderBelongsFailsWithTheFolderStage) {
    writeFile(app("Rules"), "not a folder");
    try {
        prepare();
        FAIL() << "expected a failure";
    } catch (const StorageFileError& error) {
        EXPECT_EQ(error.operation(), StorageFileOperation::createFolder);
        EXPECT_EQ(error.errorNumber(), ENOTDIR);
        EXPECT_FALSE(error.details().contains("path"));
    }
    // Folders before the broken one stay.
    EXPECT_TRUE(exists(storage.locations().applicationFolder));
}

TEST_F(StoragePreparationTest, AnUnusableImageCacheIsReportedButDoesNotFail) {
    writeFile(storage.locations().screenshotsFolder(), "a file, not a folder");
    const std::vector<HandledStorageError> handled = prepare();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].code, "screenshot_cache_unavailable");
    EXPECT_EQ(handled[0].counts.value("errno"), ENOTDIR);
    EXPECT_TRUE(exists(app("Rules/Backups/Latest")));
}

} // namespace
} // namespace mivo
