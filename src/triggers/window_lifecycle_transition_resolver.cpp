#include "triggers/window_lifecycle_transition_resolver.h"

namespace mivo {

QString windowLifecycleEventKindName(WindowLifecycleEventKind kind) {
    switch (kind) {
    case WindowLifecycleEventKind::created:
        return QStringLiteral("created");
    case WindowLifecycleEventKind::closed:
        return QStringLiteral("closed");
    case WindowLifecycleEventKind::minimized:
        return QStringLiteral("minimized");
    }
    return {};
}

std::optional<WindowLifecycleEventKind> windowLifecycleEventKindNamed(const QString& name) {
    for (WindowLifecycleEventKind kind : {WindowLifecycleEventKind::created, WindowLifecycleEventKind::closed,
                                          WindowLifecycleEventKind::minimized}) {
        if (windowLifecycleEventKindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

namespace WindowLifecycleTransitionResolver {

std::vector<Transition> transitions(const WindowSnapshotMap& previous, const WindowSnapshotMap& current,
                                    bool emitsCreatedEvents, bool emitsClosedEvents,
                                    bool emitsMinimizedEvents) {
    const qint64 count = current.size();
    std::vector<Transition> result;
    if (emitsClosedEvents) {
        for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
            if (!current.contains(it.key())) {
                result.push_back({WindowLifecycleEventKind::closed, it.value(), count});
            }
        }
    }
    if (emitsMinimizedEvents) {
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const auto before = previous.constFind(it.key());
            if (before != previous.cend() && !before->isMinimized && it->isMinimized) {
                result.push_back({WindowLifecycleEventKind::minimized, it.value(), std::nullopt});
            }
        }
    }
    if (emitsCreatedEvents) {
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            if (!previous.contains(it.key())) {
                result.push_back({WindowLifecycleEventKind::created, it.value(), count});
            }
        }
    }
    return result;
}

} // namespace WindowLifecycleTransitionResolver

} // namespace mivo
