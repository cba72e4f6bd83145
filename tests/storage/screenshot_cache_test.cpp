#include "storage/screenshot_cache.h"
#include "storage/storage_file_error.h"
#include "storage_test_support.h"

#include <QDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace mivo {
namespace {

using test::namesIn;
using test::utc;
using test::writeFile;

class ScreenshotCacheTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return folder + "/" + name; }
    /// A file of `size` bytes modified `ageSeconds` before now.
    void add(const QString& name, qint64 size, qint64 ageSeconds) {
        writeFile(file(name), QByteArray(size, 'x'), now.addSecs(-ageSeconds));
    }

    test::TemporaryStorage storage;
    QString folder = storage.locations().screenshotsFolder();
    QDateTime now = utc("2025-01-31T10:00:00Z");
};

TEST_F(ScreenshotCacheTest, AgePassKeepsTheCutoffItselfAndThePreservedFile) {
    const qint64 week = MivoScreenshotCache::kMaximumAgeSeconds;
    add("at-cutoff.png", 1, week);
    add("too-old.png", 1, week + 1);
    add("kept-old.png", 1, week * 2);
    add("fresh.png", 1, 10);
    pruneScreenshotCache(now, file("kept-old.png"), folder);
    EXPECT_EQ(namesIn(folder), (QStringList{"at-cutoff.png", "fresh.png", "kept-old.png"}));
}

TEST_F(ScreenshotCacheTest, SizePassDeletesOldestUntilTheTotalFits) {
    struct Case {
        const char* name;
        qint64 limit;
        QStringList remaining;
    };
    const std::vector<Case> cases{
        {"exactly at the limit", 60, {"a.png", "b.png", "c.png"}},
        {"one byte over", 59, {"a.png", "c.png"}},
        {"far over", 25, {"c.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add("b.png", 20, 200); // the oldest, though not first by name
        add("a.png", 20, 100);
        add("c.png", 20, 50);
        pruneScreenshotCache(now, std::nullopt, folder, c.limit);
        EXPECT_EQ(namesIn(folder), c.remaining);
        for (const QString& name : namesIn(folder)) {
            QFile::remove(file(name));
        }
    }
}

TEST_F(ScreenshotCacheTest, HiddenFilesAndFoldersAreNeitherCountedNorDeleted) {
    add(".hidden.png", 100, MivoScreenshotCache::kMaximumAgeSeconds * 3);
    writeFile(file("Nested/inner.png"), QByteArray(100, 'x'), now.addDays(-30));
    add("visible.png", 10, 0);
    pruneScreenshotCache(now, std::nullopt, folder, 10);
    EXPECT_EQ(namesIn(folder), (QStringList{".hidden.png", "Nested", "visible.png"}));
    EXPECT_EQ(namesIn(folder + "/Nested"), QStringList{"inner.png"});
}

TEST_F(ScreenshotCacheTest, APreservedFileTooBigByItselfIsDeletedAndTheWriteFailsOutOfSpace) {
    add("other.png", 10, 0);
    add("new.png", 100, 0);
    try {
        pruneScreenshotCache(now, file("new.png"), folder, 50);
        FAIL() << "expected out of space";
    } catch (const StorageFileError& error) {
        EXPECT_EQ(error.operation(), StorageFileOperation::fitInCache);
        EXPECT_EQ(error.errorNumber(), ENOSPC);
    }
    EXPECT_TRUE(namesIn(folder).isEmpty());
}

TEST_F(ScreenshotCacheTest, AMissingFolderFailsTheListing) {
    EXPECT_THROW(pruneScreenshotCache(now, std::nullopt, folder + "/missing"), StorageFileError);
}

TEST_F(ScreenshotCacheTest, PrunesFromSeveralThreadsAtOnceNeverFail) {
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 40; ++i) {
            add(QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0')), 10,
                MivoScreenshotCache::kMaximumAgeSeconds + 1 + i);
        }
        std::vector<std::thread> threads;
        std::atomic<int> failures = 0;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                try {
                    pruneScreenshotCache(now, std::nullopt, folder);
                } catch (const StorageFileError&) {
                    ++failures;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(failures, 0);
        ASSERT_TRUE(namesIn(folder).isEmpty());
    }
}

} // namespace
} // namespace mivo
