#include "storage/rule_storage_operations.h"
#include "storage_test_documents.h"
#include "storage_test_support.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <random>

namespace mivo {
namespace {

struct WriterRun {
    QStringList output;
    /// The number of the last save the writer reported as finished; none when it reported none.
    std::optional<qint64> lastSaved;
};

/// Starts the writer at document `first`, lets it finish `finishedSaves` saves, waits
/// `killDelay` more and kills it with SIGKILL, wherever it is.
WriterRun runAndKill(const test::TemporaryStorage& storage, qint64 first, int finishedSaves,
                     std::chrono::microseconds killDelay) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(MIVO_RULE_SAVE_WRITER),
                 {storage.root() + "/data", storage.root() + "/cache", QString::number(first)});
    EXPECT_TRUE(writer.waitForStarted(10'000));
    QByteArray output;
    while (output.count("saved ") < finishedSaves && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(10'000);
        output += writer.readAllStandardOutput();
    }
    QThread::usleep(static_cast<unsigned long>(killDelay.count()));
    EXPECT_EQ(writer.state(), QProcess::Running) << output.toStdString();
    writer.kill();
    writer.waitForFinished(10'000);
    output += writer.readAllStandardOutput();

    WriterRun run;
    for (const QByteArray& line : output.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        run.output.append(QString::fromUtf8(line));
        if (line.startsWith("saved ")) {
            run.lastSaved = line.mid(6).toLongLong();
        }
    }
    return run;
}

TEST(RuleSaveCrashTest, AWriterKilledMidSaveLeavesThePreviousOrTheNewDocument) {
    test::TemporaryStorage storage;
    const RuleStorageContext context{storage.locations(), RuleBackupCalendar::system(),
                                     QDateTime::currentDateTimeUtc()};
    std::mt19937 random(20250131);
    qint64 next = 0;
    int endedOnNew = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int finishedSaves = 1 + int(random() % 4);
        // A save takes tens of milliseconds here: the kill lands anywhere in the next one or two.
        const std::chrono::microseconds killDelay(random() % 80'000);
        const WriterRun run = runAndKill(storage, next, finishedSaves, killDelay);
        ASSERT_TRUE(run.lastSaved) << run.output.join('\n').toStdString();

        std::vector<HandledStorageError> handled;
        const RuleLoadResult loaded = loadRules(context, handled);
        ASSERT_FALSE(loaded.recovery) << "the rules file was damaged";
        const qint64 previous = *run.lastSaved;
        if (loaded.file == test::generatedDocument(previous + 1)) {
            ++endedOnNew;
            next = previous + 2;
        } else {
            ASSERT_EQ(loaded.file, test::generatedDocument(previous))
                << "neither the previous nor the new document";
            next = previous + 1;
        }
        // Every backup the writer left is whole as well.
        for (const RuleBackupSnapshot& snapshot : listRuleBackups(context, handled)) {
            EXPECT_TRUE(snapshot.validation.isValid())
                << snapshot.id.toStdString() << ": " << snapshot.validation.reason.toStdString();
        }
    }
    RecordProperty("roundsEndingOnTheNewDocument", endedOnNew);
}

TEST(RuleSaveCrashTest, AStaleTemporaryFileReadableByOthersGoesAtTheNextStart) {
    // Left by a write killed in an earlier process, before the storage was kept owner-only.
    test::TemporaryStorage storage;
    const QString stale = storage.locations().rulesFolder() + "/.rules.json.1A2B3C4D.tmp";
    test::writeFile(stale, "{\"half");
    ASSERT_TRUE(QFile::setPermissions(stale, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The writer's process starts after the file was last changed.
    QThread::msleep(20);
    const WriterRun run = runAndKill(storage, 0, 1, std::chrono::microseconds(0));
    ASSERT_TRUE(run.lastSaved) << run.output.join('\n').toStdString();
    EXPECT_FALSE(test::exists(stale));
}

} // namespace
} // namespace mivo
