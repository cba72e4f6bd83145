// Records runs through the rule logger, one after another, until it is killed, and prints
// "recorded <n>" once run <n> is on disk. The log crash test kills it with SIGKILL wherever it
// is and then checks what the next start finds in the log.
//
// Usage: rule_log_appender <log folder> <first run number>

#include "engine/logging/rule_logger.h"
#include "platform/linux/system_clock.h"
#include "platform/notification_hub.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

mivo::RuleLoggerEntry entryOf(const QUuid& run, mivo::RuleLoggerEventType type, qint64 n,
                              const QDateTime& at) {
    mivo::RuleLoggerEntry made;
    made.timestamp = at;
    made.executionID = run;
    made.type = type;
    made.rule = mivo::RuleLoggerRuleReference{
        QUuid::createUuid(), QStringLiteral("Run %1 %2").arg(n).arg(QString(200, QLatin1Char('x')))};
    return made;
}

QCoro::Task<void> recordForever(mivo::RuleLogger& logger, mivo::Clock& clock, qint64 first) {
    for (qint64 n = first;; ++n) {
        const QUuid run = QUuid::createUuid();
        for (int i = 0; i < 12; ++i) {
            const mivo::RuleLoggerEventType type = i == 0    ? mivo::RuleLoggerEventType::executionStarted
                                                   : i == 11 ? mivo::RuleLoggerEventType::executionFinished
                                                             : mivo::RuleLoggerEventType::actionStarted;
            QCoro::Task<std::optional<mivo::RuleLoggerCompletedExecution>> recorded =
                logger.record(entryOf(run, type, n, clock.now()));
            co_await recorded;
        }
        QCoro::Task<mivo::RuleLogPersistenceSnapshot> written = logger.prepareForReading();
        co_await written;
        std::printf("recorded %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: rule_log_appender <log folder> <first run number>\n");
        return 64;
    }
    mivo::SystemClock clock;
    mivo::NotificationHub hub;
    mivo::RuleLoggerConfiguration configuration;
    configuration.directory = arguments[1];
    mivo::RuleLogger logger(configuration, clock, hub);
    QCoro::Task<void> running = recordForever(logger, clock, arguments[2].toLongLong());
    return app.exec();
}
