#include "platform/linux/running_applications.h"

#include <QFile>
#include <QFileInfo>

namespace mivo {

namespace {

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

} // namespace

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

        RunningApplication application;
        application.processIdentifier = processIdentifier;
        if (const DesktopEntry* entry = index.match(hints)) {
            application.bundleIdentifier = entry->id;
            application.bundlePath = entry->path;
            application.localizedName = entry->name;
        } else {
            if (!process.executablePath.isEmpty()) {
                application.bundlePath = process.executablePath;
            }
            const QString name = !hints.windowClass.isEmpty() ? hints.windowClass : process.name;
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
