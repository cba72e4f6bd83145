// What actions killed in an earlier process leave: the start removes the temporaries that are
// only copies and keeps one that may be the only copy of the user's item.

#include "storage/temporary_item_records.h"
#include "storage_test_support.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::exists;
using test::namesIn;
using test::writeFile;

QString hiddenName(const char* kind) {
    return QStringLiteral(".mivo-%1-%2")
        .arg(QLatin1String(kind), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

class TemporaryItemRecordsTest : public ::testing::Test {
protected:
    QString folder(const QString& name) const {
        const QString path = storage.root() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    /// Notes `note` as this process does, then makes the record look like one of a process that
    /// has ended (same pid, another start time).
    void noteByEndedProcess(const TemporaryItemNote& note) const {
        const QString id = records.add(note);
        ASSERT_FALSE(id.isEmpty());
        QStringList parts = id.split(u'-');
        parts[1] = QString::number(parts[1].toLongLong() + 1);
        ASSERT_TRUE(QFile::rename(recordsFolder + u'/' + id, recordsFolder + u'/' + parts.join(u'-')));
    }

    test::TemporaryStorage storage;
    QString recordsFolder = storage.locations().temporaryRecordsFolder();
    TemporaryItemRecords records{recordsFolder};
};

TEST_F(TemporaryItemRecordsTest, CopiesGoAndTheOnlyCopyOfAnItemStays) {
    const QString downloads = folder("Downloads");
    const QString destination = folder("Destination");
    const QString source = folder("Source");

    // A partial body and an unfinished write: never the user's file.
    const QString download = downloads + u'/' + hiddenName("download");
    writeFile(download, QByteArray(4096, 'x'));
    noteByEndedProcess({download, std::nullopt});
    writeFile(source + "/notes.txt", "old");
    const QString write = source + u'/' + hiddenName("write");
    writeFile(write, "new");
    noteByEndedProcess({write, std::nullopt});

    // A move to another file system killed while copying: the source is still whole.
    writeFile(source + "/photo.jpg", "whole");
    const QString partialCopy = destination + u'/' + hiddenName("file-operation");
    writeFile(partialCopy, "wh");
    noteByEndedProcess({partialCopy, source + "/photo.jpg"});

    // A move killed between its two renames: the temporary is the item itself.
    writeFile(source + "/report.txt", "the only copy");
    const QString renamed = destination + u'/' + hiddenName("file-operation");
    noteByEndedProcess({renamed, source + "/report.txt"});
    ASSERT_TRUE(QFile::rename(source + "/report.txt", renamed));

    // A copy whose source has gone since: it may be all that is left.
    writeFile(source + "/gone.txt", "gone");
    const QString orphanCopy = destination + u'/' + hiddenName("file-operation");
    writeFile(orphanCopy, "gone");
    noteByEndedProcess({orphanCopy, source + "/gone.txt"});
    ASSERT_TRUE(QFile::remove(source + "/gone.txt"));

    // A record whose temporary went with its run, and one that names something else.
    noteByEndedProcess({downloads + u'/' + hiddenName("download"), std::nullopt});
    writeFile(downloads + "/keep.txt", "mine");
    noteByEndedProcess({downloads + "/keep.txt", std::nullopt});

    // This process's own temporary in flight.
    const QString live = downloads + u'/' + hiddenName("download");
    writeFile(live, "arriving");
    const QString liveID = records.add({live, std::nullopt});

    const TemporaryItemRecords::CleanUp cleanUp = records.cleanUpAfterEndedProcesses();

    EXPECT_FALSE(exists(download));
    EXPECT_FALSE(exists(write));
    EXPECT_FALSE(exists(partialCopy));
    EXPECT_EQ(test::readFile(source + "/notes.txt"), "old");
    EXPECT_EQ(test::readFile(source + "/photo.jpg"), "whole");
    EXPECT_EQ(test::readFile(renamed), "the only copy");
    EXPECT_EQ(test::readFile(orphanCopy), "gone");
    EXPECT_EQ(test::readFile(downloads + "/keep.txt"), "mine");
    EXPECT_EQ(test::readFile(live), "arriving");
    EXPECT_EQ(cleanUp.removed.size(), 3);
    QStringList keptPaths;
    for (const auto& kept : cleanUp.kept) {
        keptPaths.append(kept.temporaryPath + u'<' + kept.originalPath);
    }
    keptPaths.sort();
    QStringList expected{renamed + u'<' + source + "/report.txt", orphanCopy + u'<' + source + "/gone.txt"};
    expected.sort();
    EXPECT_EQ(keptPaths, expected);
    // Only the live record is left; a second start finds nothing more to do.
    EXPECT_EQ(namesIn(recordsFolder), QStringList{liveID});
    const TemporaryItemRecords::CleanUp again = records.cleanUpAfterEndedProcesses();
    EXPECT_TRUE(again.removed.isEmpty());
    EXPECT_TRUE(again.kept.isEmpty());

    // Once the run ends, its record goes with it.
    records.remove(liveID);
    EXPECT_TRUE(namesIn(recordsFolder).isEmpty());
}

} // namespace
} // namespace mivo
