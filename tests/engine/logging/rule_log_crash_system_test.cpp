#include "engine/logging/rule_logger.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace mivo {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Starts the appender, lets it record `runs` runs, waits `killDelay` more and kills it with
/// SIGKILL, wherever it is.
void runAndKill(const QString& folder, qint64 first, int runs, std::chrono::microseconds killDelay) {
    QProcess appender;
    appender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    appender.start(QStringLiteral(MIVO_RULE_LOG_APPENDER), {folder, QString::number(first)});
    ASSERT_TRUE(appender.waitForStarted(10'000));
    QByteArray output;
    while (output.count("recorded ") < runs && appender.state() == QProcess::Running) {
        appender.waitForReadyRead(10'000);
        output += appender.readAllStandardOutput();
    }
    QThread::usleep(static_cast<unsigned long>(killDelay.count()));
    EXPECT_EQ(appender.state(), QProcess::Running) << output.toStdString();
    appender.kill();
    appender.waitForFinished(10'000);
}

TEST(RuleLogCrashTest, AfterAKillTheNextStartReadsEveryWholeLineAndAppendsAfterThem) {
    QTemporaryDir root;
    const QString folder = root.filePath("Logs");
    const QString path = folder + "/logs.jsonl";
    std::mt19937 random(20250314);
    SimulatedClock clock;
    NotificationHub hub;
    RuleLoggerConfiguration configuration;
    configuration.directory = folder;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        runAndKill(folder, round * 1000, 1 + int(random() % 3), std::chrono::microseconds(random() % 5'000));
        const qint64 wholeLines = readAll(path).count('\n');

        RuleLogger logger(configuration, clock, hub);
        test::runTask(logger.prepareForReading());
        const RuleLoggerLogPage page = test::runTask(logger.readPage(std::numeric_limits<int>::max()));
        EXPECT_EQ(qint64(page.entries.size()), wholeLines);

        RuleLoggerEntry next;
        next.timestamp = clock.now();
        next.executionID = QUuid::createUuid();
        next.type = RuleLoggerEventType::actionStarted;
        next.rule = RuleLoggerRuleReference{QUuid::createUuid(), QStringLiteral("after the crash")};
        test::runTask(logger.record(next));
        test::runTask(logger.prepareForReading());
        // Every line of the file reads back, and the new one comes last.
        const QList<QByteArray> lines = readAll(path).split('\n');
        ASSERT_EQ(qint64(lines.size()), wholeLines + 2);
        EXPECT_TRUE(lines.last().isEmpty());
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            ASSERT_NO_THROW(RuleLoggerStoredEntry::fromJsonLine(lines[i])) << "line " << i;
        }
        EXPECT_EQ(RuleLoggerStoredEntry::fromJsonLine(lines[lines.size() - 2]).rule.title,
                  QStringLiteral("after the crash"));
    }
}

} // namespace
} // namespace mivo
