#pragma once

#include "platform/application_windows.h"
#include "triggers/window_lifecycle_transition_resolver.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace mivo {

/// Reads one application's standard windows into snapshots. Stateless and free of shared state,
/// so the monitor runs it away from the main thread.
namespace WindowLifecycleSnapshotReader {

struct Request {
    /// The application's window list; absent when it could not be read.
    std::optional<QList<WindowElement>> windows;
    QString appName;
    QString bundleIdentifier;
    std::optional<QString> applicationPath;
    qint64 processIdentifier = 0;
    /// The windows as last read: where a value that cannot be read now is taken from.
    WindowSnapshotMap previousSnapshots;
};

struct ReadWindow {
    WindowElement element;
    ApplicationWindowSnapshot snapshot;

    friend bool operator==(const ReadWindow&, const ReadWindow&) = default;
};

/// The standard windows by identifier (possibly none); absent when the read failed as a whole.
using ReadResult = std::optional<QMap<QString, ReadWindow>>;

/// The number in decimal, else the element hash in decimal.
QString windowIdentifier(const WindowElement& element);

/// Fails when the list is unreadable or any listed element's role is; skips elements that are
/// not standard windows; a title, frame or minimised state that cannot be read is the previous
/// snapshot's (empty text, zeros, false for a window not seen before). Position and size count
/// together, so a frame is never half old, half new.
ReadResult read(const Request& request);

/// Only the snapshots of a successful read.
WindowSnapshotMap snapshots(const QMap<QString, ReadWindow>& windows);

} // namespace WindowLifecycleSnapshotReader

} // namespace mivo
