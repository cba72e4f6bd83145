#include "triggers/window_lifecycle_snapshot_reader.h"

namespace mivo::WindowLifecycleSnapshotReader {

QString windowIdentifier(const WindowElement& element) {
    return QString::number(element.number ? *element.number : element.elementHash);
}

ReadResult read(const Request& request) {
    if (!request.windows) {
        return std::nullopt;
    }
    QMap<QString, ReadWindow> result;
    for (const WindowElement& element : *request.windows) {
        if (!element.role) {
            return std::nullopt;
        }
        if (*element.role != WindowElementRole::window || !element.standard.value_or(false)) {
            continue;
        }
        const QString identifier = windowIdentifier(element);
        const auto previousEntry = request.previousSnapshots.constFind(identifier);
        const ApplicationWindowSnapshot* previous =
            previousEntry == request.previousSnapshots.cend() ? nullptr : &previousEntry.value();

        ApplicationWindowSnapshot snapshot;
        snapshot.appName = request.appName;
        snapshot.bundleIdentifier = request.bundleIdentifier;
        snapshot.applicationPath = request.applicationPath;
        snapshot.processIdentifier = request.processIdentifier;
        snapshot.windowIdentifier = identifier;
        snapshot.windowTitle = element.title ? *element.title : previous ? previous->windowTitle : QString();
        if (element.position && element.size) {
            snapshot.frame = {element.position->x(), element.position->y(), element.size->width(),
                              element.size->height()};
        } else if (previous) {
            snapshot.frame = previous->frame;
        }
        snapshot.isMinimized = element.minimized ? *element.minimized : previous && previous->isMinimized;
        result.insert(identifier, {element, snapshot});
    }
    return result;
}

WindowSnapshotMap snapshots(const QMap<QString, ReadWindow>& windows) {
    WindowSnapshotMap result;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        result.insert(it.key(), it->snapshot);
    }
    return result;
}

} // namespace mivo::WindowLifecycleSnapshotReader
