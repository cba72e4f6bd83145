#include "platform/linux/running_applications.h"

#include "platform/process_stat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mivo {

namespace {

QByteArray readSmallFile(const QString& path, qint64 limit = 64 * 1024) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

std::optional<QByteArray> readEnvironment(qint64 processIdentifier) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(processIdentifier));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.read(1 << 20);
}

/// The value of `name` in a NUL-separated NAME=VALUE list; none when it is not set.
std::optional<QByteArray> environmentValue(const QByteArray& environment, QByteArrayView name) {
    for (const QByteArray& entry : environment.split('\0')) {
        if (entry.size() > name.size() && entry.startsWith(name) && entry[name.size()] == '=') {
            return entry.mid(name.size() + 1);
        }
    }
    return std::nullopt;
}

/// The parent's process identifier from /proc/<pid>/stat; 0 when unreadable.
qint64 parentProcess(qint64 processIdentifier) {
    const std::optional<ProcessStat> stat = readProcessStat(processIdentifier);
    return stat ? stat->parentProcess : 0;
}

} // namespace

QString launchedDesktopFile(qint64 processIdentifier, const QByteArray& environment,
                            const std::optional<QByteArray>& parentEnvironment) {
    const auto ownValue = [&](QByteArrayView name) -> QString {
        const std::optional<QByteArray> value = environmentValue(environment, name);
        if (!value || value->isEmpty()) {
            return {};
        }
        if (parentEnvironment && environmentValue(*parentEnvironment, name) == value) {
            return {};
        }
        return QString::fromLocal8Bit(*value);
    };
    const std::optional<QByteArray> gioFile = environmentValue(environment, "GIO_LAUNCHED_DESKTOP_FILE");
    const std::optional<QByteArray> gioProcess =
        environmentValue(environment, "GIO_LAUNCHED_DESKTOP_FILE_PID");
    if (gioFile && !gioFile->isEmpty() && gioProcess) {
        if (gioProcess->toLongLong() == processIdentifier) {
            return QString::fromLocal8Bit(*gioFile);
        }
    } else if (const QString file = ownValue("GIO_LAUNCHED_DESKTOP_FILE"); !file.isEmpty()) {
        return file;
    }
    return ownValue("BAMF_DESKTOP_FILE_HINT");
}

ProcessDetails readProcessDetails(qint64 processIdentifier) {
    const QString folder = QStringLiteral("/proc/%1/").arg(processIdentifier);
    ProcessDetails details;
    details.executablePath = QFileInfo(folder + QStringLiteral("exe")).symLinkTarget();
    // A replaced executable reads as "<path> (deleted)".
    if (details.executablePath.endsWith(u" (deleted)")) {
        details.executablePath.chop(10);
    }
    const QByteArray commandLine = readSmallFile(folder + QStringLiteral("cmdline"));
    details.command =
        QFileInfo(QString::fromLocal8Bit(commandLine.left(commandLine.indexOf('\0')))).fileName();
    details.name = QString::fromLocal8Bit(readSmallFile(folder + QStringLiteral("comm"))).trimmed();

    QStringList arguments;
    for (const QByteArray& argument : commandLine.split('\0')) {
        arguments.append(QString::fromLocal8Bit(argument));
    }
    if (commandLine.endsWith('\0')) {
        arguments.removeLast();
    }
    details.script = commandIdentity(arguments).script;
    if (!details.script.isEmpty() && !details.script.startsWith(u"-m ") &&
        QFileInfo(details.script).isRelative()) {
        // Taken from the working folder where it names a file there; a class name stays as is.
        const QFileInfo inFolder(QFileInfo(folder + QStringLiteral("cwd")).symLinkTarget(), details.script);
        if (inFolder.exists()) {
            details.script = QDir::cleanPath(inFolder.absoluteFilePath());
        }
    }

    if (const std::optional<QByteArray> environment = readEnvironment(processIdentifier)) {
        const bool hinted = environment->contains("GIO_LAUNCHED_DESKTOP_FILE=") ||
                            environment->contains("BAMF_DESKTOP_FILE_HINT=");
        if (hinted) {
            const qint64 parent = parentProcess(processIdentifier);
            details.launchedFrom = launchedDesktopFile(processIdentifier, *environment,
                                                       parent > 0 ? readEnvironment(parent) : std::nullopt);
        }
    }
    return details;
}

QList<RunningApplication> groupRunningApplications(const QList<ClientWindow>& windows,
                                                   const QHash<qint64, ProcessDetails>& processes,
                                                   const DesktopEntryIndex& index) {
    QList<qint64> order;
    QHash<qint64, QList<const ClientWindow*>> byProcess;
    for (const ClientWindow& window : windows) {
        if (window.processIdentifier <= 0) {
            continue;
        }
        auto& group = byProcess[window.processIdentifier];
        if (group.isEmpty()) {
            order.append(window.processIdentifier);
        }
        group.append(&window);
    }

    QList<RunningApplication> applications;
    applications.reserve(order.size());
    for (const qint64 processIdentifier : order) {
        const QList<const ClientWindow*>& group = byProcess[processIdentifier];
        const ProcessDetails process = processes.value(processIdentifier);
        // The first window that names its application speaks for the process.
        ApplicationHints hints;
        for (const ClientWindow* window : group) {
            if (hints.applicationID.isEmpty()) {
                hints.applicationID = window->hints.applicationID;
            }
            if (hints.windowClass.isEmpty() && hints.windowInstance.isEmpty()) {
                hints.windowClass = window->hints.windowClass;
                hints.windowInstance = window->hints.windowInstance;
            }
        }
        hints.executable = QFileInfo(process.executablePath).fileName();
        hints.command = process.command;
        hints.script = process.script;
        hints.launchedFrom = process.launchedFrom;
        // On an interpreter, the script is the program: the interpreter is shared.
        const bool scriptFile = QFileInfo(process.script).isAbsolute();

        RunningApplication application;
        application.processIdentifier = processIdentifier;
        if (const DesktopEntry* entry = index.match(hints)) {
            application.bundleIdentifier = entry->id;
            application.bundlePath = entry->path;
            application.localizedName = entry->name;
        } else {
            if (scriptFile) {
                application.bundlePath = process.script;
            } else if (!process.executablePath.isEmpty()) {
                application.bundlePath = process.executablePath;
            }
            const QString name = !hints.windowClass.isEmpty() ? hints.windowClass
                                 : scriptFile                 ? QFileInfo(process.script).fileName()
                                                              : process.name;
            if (!name.isEmpty()) {
                application.localizedName = name;
            }
        }
        const bool listed = std::any_of(group.begin(), group.end(),
                                        [](const ClientWindow* window) { return window->listed; });
        application.activationPolicy =
            listed ? ApplicationActivationPolicy::regular : ApplicationActivationPolicy::accessory;
        applications.append(application);
    }
    return applications;
}

} // namespace mivo
