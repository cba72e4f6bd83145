#include "app_process_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

namespace mivo::test {

QString runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A helper cut short would read as "nothing found"; only one that hangs is given up on.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (condition()) {
            return true;
        }
        QThread::msleep(100);
    }
    return condition();
}

bool mainWindowIsViewable(qint64 pid) { return windowIsViewable(pid, QStringLiteral("Mivo")); }

bool windowIsViewable(qint64 pid, const QString& title) {
    return !runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                                   "--name", u'^' + QRegularExpression::escape(title) + u'$'})
                .trimmed()
                .isEmpty();
}

QProcessEnvironment applicationEnvironment(const QString& home, const QString& platform) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("MIVO_PLATFORM", platform);
    env.insert("XDG_CONFIG_HOME", QDir(home).filePath("config"));
    env.insert("XDG_DATA_HOME", QDir(home).filePath("data"));
    env.insert("XDG_CACHE_HOME", QDir(home).filePath("cache"));
    // The instance lock lives here: each test's Mivo is the only one of its own user.
    QDir(home).mkpath("runtime");
    QFile::setPermissions(QDir(home).filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", QDir(home).filePath("runtime"));
    return env;
}

bool waitForOutput(QProcess& process, QString& collected, const QString& text, int timeoutMs) {
    // By the clock: a chatty process wakes each wait early, and counting turns would end it soon.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
        collected += QString::fromUtf8(process.readAllStandardError());
        collected += QString::fromUtf8(process.readAllStandardOutput());
        if (collected.contains(text)) {
            return true;
        }
        if (process.state() == QProcess::NotRunning) {
            break;
        }
    }
    return collected.contains(text);
}

} // namespace mivo::test
