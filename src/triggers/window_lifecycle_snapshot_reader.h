#pragma once

#include "triggers/window_lifecycle_transition_resolver.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace mivo {

/// What a window is, as far as the window system tells.
enum class WindowElementRole { window, other };

/// One entry of an application's window list with what could be read of it. Each absent value
/// is a read that failed (the window vanished, or the window system did not answer).
struct WindowElement {
    /// Stands for the element itself: the same window keeps it while it exists.
    quint64 elementHash = 0;
    std::optional<WindowElementRole> role;
    /// Whether it is a standard window (normal type, or untyped without a transient-for, and not
    /// modal); absent when that could not be read.
    std::optional<bool> standard;
    /// The window system's number (an X window id).
    std::optional<quint64> number;
    std::optional<QString> title;
    std::optional<QPointF> position;
    std::optional<QSizeF> size;
    std::optional<bool> minimized;

    friend bool operator==(const WindowElement&, const WindowElement&) = default;
};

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
