#include "engine/diagnostics/rule_log_export.h"
#include "engine/diagnostics/zip_archive.h"
#include "engine/logging/rule_logger.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clock.h"
#include "storage/storage_file_error.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <zip.h>

namespace mivo {
namespace {

using test::runTask;
using namespace std::chrono_literals;

const QUuid kRule = QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222"));

QUuid runID(int n) {
    return QUuid(quint32(n), 0x1111, 0x4111, 0x81, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11);
}

/// The log line of one entry of `run`.
QByteArray line(const QUuid& run, qint64 step) {
    RuleLoggerEntry made;
    made.timestamp = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589), Qt::UTC).addSecs(step);
    made.executionID = run;
    made.type = RuleLoggerEventType::actionStarted;
    made.rule = RuleLoggerRuleReference{kRule, QStringLiteral("Morning setup")};
    return RuleLoggerStoredEntry::make(made, step).jsonLine();
}

/// The files of a zip archive by name, read back with libzip.
std::map<QString, QByteArray> readArchive(const QString& path) {
    std::map<QString, QByteArray> files;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        ADD_FAILURE() << "not a zip archive: " << path.toStdString() << " (libzip error " << error << ')';
        return files;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        EXPECT_EQ(zip_stat_index(archive, zip_uint64_t(i), 0, &stat), 0);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        EXPECT_NE(file, nullptr);
        if (file) {
            EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), zip_int64_t(stat.size));
            zip_fclose(file);
        }
        files.emplace(QString::fromUtf8(stat.name), bytes);
    }
    zip_discard(archive);
    return files;
}

QStringList names(const std::map<QString, QByteArray>& files) {
    QStringList result;
    for (const auto& [name, bytes] : files) {
        result.append(name);
    }
    return result;
}

class RuleLogExportTest : public ::testing::Test {
protected:
    RuleLogExportTest() {
        QDir().mkpath(logsFolder());
        QDir().mkpath(temporaryFolder());
        QDir().mkpath(m_root.filePath("out"));
    }

    QString logsFolder() const { return m_root.filePath("Logs"); }
    QString logPath() const { return m_root.filePath("Logs/logs.jsonl"); }
    QString temporaryFolder() const { return m_root.filePath("tmp"); }
    QString destination() const { return m_root.filePath("out/Mivo Logs.zip"); }

    void writeLog(const QByteArray& bytes) {
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    std::unique_ptr<RuleLogger> makeLogger() {
        RuleLoggerConfiguration configuration;
        configuration.directory = logsFolder();
        return std::make_unique<RuleLogger>(configuration, m_clock, m_hub);
    }
    void exportTo(RuleLogger& logger, const QString& to, qint64 maximum) {
        runTask(exportRecentLogs(logger, to, maximum, temporaryFolder()), 60s);
    }
    /// No staging folder or archive is ever left behind.
    void expectNothingStaged() {
        EXPECT_EQ(QDir(temporaryFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }

    QTemporaryDir m_root;
    SimulatedClock m_clock;
    NotificationHub m_hub;
};

TEST_F(RuleLogExportTest, TheNewestEntriesComeWithTheEarlierEntriesOfTheirOldestRun) {
    // 5000 entries; the 3000th newest belongs to a run with 40 entries before it.
    const QUuid cut = runID(7);
    QByteArray log;
    QByteArray expected;
    for (int i = 0; i < 5000; ++i) {
        const bool ofCutRun = i < 2000 ? i % 50 == 0 : i == 2000 || i == 4321;
        const QByteArray entry = line(ofCutRun ? cut : runID(i < 2000 ? 1 : 2), i + 1) + '\n';
        log += entry;
        if (ofCutRun || i >= 2000) {
            expected += entry;
        }
    }
    writeLog(log);
    const auto logger = makeLogger();
    exportTo(*logger, destination(), 3000);

    const auto files = readArchive(destination());
    EXPECT_EQ(names(files), (QStringList{"diagnostics.json", "logs.jsonl"}));
    const QByteArray exported = files.count("logs.jsonl") ? files.at("logs.jsonl") : QByteArray();
    EXPECT_EQ(exported.count('\n'), 3040);
    EXPECT_TRUE(exported == expected) << "the 40 earlier entries first, then the newest 3000, in file order";

    const QJsonObject diagnostics = QJsonDocument::fromJson(files.at("diagnostics.json")).object();
    EXPECT_TRUE(diagnostics.value("logging").isObject());
    EXPECT_FALSE(diagnostics.contains("logReadError"));

    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(destination()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the archive holds the user's log";
    expectNothingStaged();
}

TEST_F(RuleLogExportTest, NoEntriesAskedGiveAnEmptyLogAndTheArchiveReplacesAnExistingFile) {
    writeLog(line(runID(1), 1) + '\n' + line(runID(1), 2) + '\n');
    {
        QFile old(destination());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    const auto logger = makeLogger();
    exportTo(*logger, destination(), 0);

    const auto files = readArchive(destination());
    EXPECT_EQ(names(files), (QStringList{"diagnostics.json", "logs.jsonl"}));
    EXPECT_TRUE(files.count("logs.jsonl") && files.at("logs.jsonl").isEmpty());
    const QJsonObject diagnostics = QJsonDocument::fromJson(files.at("diagnostics.json")).object();
    EXPECT_EQ(diagnostics.value("logging").toObject().value("successfulWriteCount").toInt(-1), 0);
    EXPECT_FALSE(diagnostics.contains("logReadError"));

    // Everything fits in one page: exactly those entries.
    exportTo(*logger, destination(), 3000);
    EXPECT_EQ(readArchive(destination())["logs.jsonl"], line(runID(1), 1) + '\n' + line(runID(1), 2) + '\n');
    expectNothingStaged();
}

TEST_F(RuleLogExportTest, TheLogFileItselfIsRefusedHoweverItIsNamed) {
    const QByteArray log = line(runID(1), 1) + '\n';
    writeLog(log);
    const QString link = m_root.filePath("out/link.zip");
    ASSERT_TRUE(QFile::link(logPath(), link));
    const auto logger = makeLogger();
    for (const QString& target :
         {logPath(), logsFolder() + "/./logs.jsonl", logsFolder() + "/../Logs/logs.jsonl", link}) {
        try {
            exportTo(*logger, target, 3000);
            ADD_FAILURE() << "exported onto " << target.toStdString();
        } catch (const StorageFileError& error) {
            EXPECT_EQ(error.errorNumber(), EEXIST) << target.toStdString();
        }
        expectNothingStaged();
    }
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), log);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), logPath());
    EXPECT_EQ(QDir(m_root.filePath("out"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"link.zip"});
}

TEST_F(RuleLogExportTest, AFailedPlacementLeavesNothingStaged) {
    writeLog(line(runID(1), 1) + '\n');
    const auto logger = makeLogger();
    EXPECT_THROW(exportTo(*logger, m_root.filePath("missing/export.zip"), 3000), StorageFileError);
    expectNothingStaged();
}

TEST_F(RuleLogExportTest, RecordingGoesOnWhileALargeLogIsExported) {
    // 50 MB of one run's entries with the entries of the run that the newest ones cut into
    // spread through it: the export walks the whole file back.
    const QUuid cut = runID(7);
    const QByteArray other = line(runID(1), 1) + '\n';
    const QByteArray ofCut = line(cut, 2) + '\n';
    const qint64 lines = 50 * 1024 * 1024 / other.size();
    QByteArray log;
    log.reserve(qsizetype(lines * ofCut.size()));
    qint64 expectedLines = 3000;
    for (qint64 i = 0; i < lines; ++i) {
        const bool ofCutRun = i == lines - 3000 || (i < lines - 3000 && i % 50 == 0);
        log += ofCutRun ? ofCut : other;
        expectedLines += ofCutRun && i < lines - 3000 ? 1 : 0;
    }
    writeLog(log);
    log.clear();

    const auto logger = makeLogger();
    test::TaskProbe<void> exporting(exportRecentLogs(*logger, destination(), 3000, temporaryFolder()));
    for (int i = 0; i < 3; ++i) {
        // Runs of their own from start to end: their records wait for nothing but the logger.
        RuleLoggerEntry recorded;
        recorded.timestamp = QDateTime(QDate(2025, 3, 15), QTime(8, 0), Qt::UTC);
        recorded.executionID = runID(100 + i);
        recorded.rule = RuleLoggerRuleReference{kRule, QStringLiteral("Evening")};
        recorded.type = RuleLoggerEventType::executionStarted;
        EXPECT_FALSE(runTask(logger->record(recorded)).has_value());
        recorded.type = RuleLoggerEventType::executionFinished;
        EXPECT_TRUE(runTask(logger->record(recorded)).has_value());
    }
    EXPECT_FALSE(exporting.done()) << "the records waited for the export";
    ASSERT_TRUE(test::detail::spinUntil([&] { return exporting.done(); }, 120s));
    ASSERT_FALSE(exporting.failed());
    EXPECT_EQ(readArchive(destination())["logs.jsonl"].count('\n'), expectedLines)
        << "entries recorded after the export began are not in it";
    expectNothingStaged();
}

// libzip is a module the first archive loads: one that cannot be loaded fails the archive with
// the loader's reason, and leaves nothing behind.
TEST_F(RuleLogExportTest, AnArchiveModuleThatCannotBeLoadedFailsTheArchiveAndSaysWhy) {
    QFile notALibrary(m_root.filePath("not-a-library.so"));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("text");
    notALibrary.close();
    QFile member(m_root.filePath("member.txt"));
    ASSERT_TRUE(member.open(QIODevice::WriteOnly));
    member.write("entry");
    member.close();
    for (const QString& module : {m_root.filePath("missing.so"), notALibrary.fileName()}) {
        SCOPED_TRACE(module.toStdString());
        const QString archive = m_root.filePath("out/made.zip");
        try {
            createZipArchive(module, archive, {{QStringLiteral("member.txt"), member.fileName()}});
            ADD_FAILURE() << "an archive was made without its module";
        } catch (const ZipArchiveError& error) {
            EXPECT_EQ(error.code(), "log_archive_failed");
            EXPECT_EQ(error.zipError(), kZipArchiveModuleUnavailable);
            EXPECT_TRUE(error.message().startsWith("The archive module could not be loaded: "))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(module)) << error.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(archive));
    }
    // The module the build made serves the same call.
    createZipArchive(m_root.filePath("out/made.zip"), {{QStringLiteral("member.txt"), member.fileName()}});
    EXPECT_EQ(readArchive(m_root.filePath("out/made.zip")).at("member.txt"), "entry");
}

} // namespace
} // namespace mivo
