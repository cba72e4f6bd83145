#include "app_process_support.h"

#include <QDir>
#include <QThread>

namespace mivo::test {

QString runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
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

bool mainWindowIsViewable(qint64 pid) {
    return !runProgram("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                                   "--name", "^Mivo$"})
                .trimmed()
                .isEmpty();
}

QProcessEnvironment applicationEnvironment(const QString& home, const QString& platform) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("MIVO_PLATFORM", platform);
    env.insert("XDG_CONFIG_HOME", QDir(home).filePath("config"));
    env.insert("XDG_DATA_HOME", QDir(home).filePath("data"));
    env.insert("XDG_CACHE_HOME", QDir(home).filePath("cache"));
    return env;
}

} // namespace mivo::test
