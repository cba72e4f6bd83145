#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <optional>

namespace mivo::bench {

/// A home with the rules file, and the environment that points Mivo at it.
struct MivoHome {
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    explicit MivoHome(const QByteArray& rules) {
        const QDir root(folder.path());
        root.mkpath(QStringLiteral("data/Mivo/Rules"));
        root.mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(root.filePath(QStringLiteral("data/Mivo/Rules/rules.json")));
        file.open(QIODevice::WriteOnly);
        file.write(rules);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        environment.remove(QStringLiteral("MIVO_PLATFORM"));
    }
};

/// Starts `program` on the home's rules file and waits for its "Armed N rules" line; the N it
/// reported, none when the line did not come within `limit`.
inline std::optional<int> startUntilArmed(QProcess& process, const MivoHome& home, const QString& program,
                                          std::chrono::milliseconds limit) {
    process.setProcessEnvironment(home.environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limit.count() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(5);
        output += process.readAll();
        const qsizetype armed = output.indexOf("Armed ");
        if (armed >= 0 && output.indexOf(" rules", armed) > armed) {
            const qsizetype start = armed + 6;
            return output.mid(start, output.indexOf(' ', start) - start).toInt();
        }
    }
    return std::nullopt;
}

/// Ends a started Mivo (or any child) as the session would: SIGTERM, then SIGKILL after 30 s.
inline void stopProcess(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace mivo::bench
