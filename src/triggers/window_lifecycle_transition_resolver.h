#pragma once

#include "engine/common_variables/application_window_snapshot.h"

#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace mivo {

/// What happened to a window: its text form is the trigger's "eventKind".
enum class WindowLifecycleEventKind { created, closed, minimized };

/// "created", "closed" or "minimized".
QString windowLifecycleEventKindName(WindowLifecycleEventKind kind);
/// The kind whose text form is `name`; none for any other text.
std::optional<WindowLifecycleEventKind> windowLifecycleEventKindNamed(const QString& name);

/// An application's standard windows by window identifier. A QMap, so walks go in identifier
/// order compared as text ("10" before "9").
using WindowSnapshotMap = QMap<QString, ApplicationWindowSnapshot>;

/// Which window events the change between two reads of one application's windows means.
namespace WindowLifecycleTransitionResolver {

struct Transition {
    WindowLifecycleEventKind kind = WindowLifecycleEventKind::created;
    /// The new snapshot of a created or minimised window, the last known one of a closed window.
    ApplicationWindowSnapshot snapshot;
    /// The application's standard windows after the change; none for `minimized`.
    std::optional<qint64> windowCount;

    friend bool operator==(const Transition&, const Transition&) = default;
};

/// The closed windows, then the newly minimised, then the created ones, each group in identifier
/// order. Windows are told apart by identifier alone: one present in both reads yields nothing
/// but a change to minimised, and a restored window yields nothing.
std::vector<Transition> transitions(const WindowSnapshotMap& previous, const WindowSnapshotMap& current,
                                    bool emitsCreatedEvents, bool emitsClosedEvents,
                                    bool emitsMinimizedEvents);

} // namespace WindowLifecycleTransitionResolver

} // namespace mivo
