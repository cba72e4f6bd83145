#include "platform/linux/x11_application_windows.h"

#include "platform/event_loop_turn.h"

#include <utility>
#include <vector>

namespace mivo {

X11ApplicationWindows::X11ApplicationWindows(X11Desktop& desktop, QObject* parent)
    : ApplicationWindows(parent)
    , m_desktop(desktop) {
    connect(&desktop, &X11Desktop::windowsChanged, this, &X11ApplicationWindows::windowsChanged);
}

QHash<quint64, bool> X11ApplicationWindows::windowsOf(qint64 processIdentifier) const {
    QHash<quint64, bool> windows;
    for (const DesktopWindow& window : m_desktop.state().windows) {
        if (window.processIdentifier == processIdentifier) {
            windows.insert(window.id, window.minimized);
        }
    }
    return windows;
}

bool X11ApplicationWindows::startObserving(qint64 processIdentifier) {
    if (processIdentifier <= 0) {
        return false;
    }
    QHash<quint64, bool> windows = windowsOf(processIdentifier);
    if (windows.isEmpty()) {
        return false;
    }
    m_watched.insert_or_assign(processIdentifier, Watched{std::move(windows), {}, {}});
    return true;
}

void X11ApplicationWindows::stopObserving(qint64 processIdentifier) { m_watched.erase(processIdentifier); }

WindowNotificationRegistration
X11ApplicationWindows::addWindowNotification(qint64 processIdentifier, const WindowElement& window,
                                             ApplicationWindowNotification notification) {
    const auto watched = m_watched.find(processIdentifier);
    if (watched == m_watched.end() || !window.number || !watched->second.known.contains(*window.number) ||
        notification == ApplicationWindowNotification::windowCreated) {
        return WindowNotificationRegistration::failed;
    }
    QSet<quint64>& set = notification == ApplicationWindowNotification::elementDestroyed
                             ? watched->second.destroyed
                             : watched->second.minimized;
    if (set.contains(*window.number)) {
        return WindowNotificationRegistration::alreadyAdded;
    }
    set.insert(*window.number);
    return WindowNotificationRegistration::added;
}

void X11ApplicationWindows::removeWindowNotification(qint64 processIdentifier, const WindowElement& window,
                                                     ApplicationWindowNotification notification) {
    const auto watched = m_watched.find(processIdentifier);
    if (watched == m_watched.end() || !window.number) {
        return;
    }
    if (notification == ApplicationWindowNotification::elementDestroyed) {
        watched->second.destroyed.remove(*window.number);
    } else if (notification == ApplicationWindowNotification::windowMiniaturized) {
        watched->second.minimized.remove(*window.number);
    }
}

QCoro::Task<std::optional<QList<WindowElement>>>
X11ApplicationWindows::readWindows(qint64 processIdentifier) {
    QList<WindowElement> elements;
    for (const DesktopWindow& window : m_desktop.state().windows) {
        if (window.processIdentifier != processIdentifier) {
            continue;
        }
        WindowElement element;
        element.elementHash = window.id;
        element.number = window.id;
        if (window.readable) {
            element.role = WindowElementRole::window;
            element.standard = window.standard;
            element.title = window.title;
            if (window.frame.isValid()) {
                element.position = QPointF(window.frame.topLeft());
                element.size = QSizeF(window.frame.size());
            }
            element.minimized = window.minimized;
        }
        elements.append(element);
    }
    // The desktop's thread did the X reads already; the answer still comes after the call, as
    // every read's does (and touches nothing of this object then).
    NextEventLoopTurn turn;
    co_await turn;
    co_return elements;
}

void X11ApplicationWindows::windowsChanged() {
    std::vector<std::pair<qint64, ApplicationWindowNotification>> announcements;
    for (auto& [process, watched] : m_watched) {
        const QHash<quint64, bool> current = windowsOf(process);
        bool created = false;
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const auto before = watched.known.constFind(it.key());
            if (before == watched.known.cend()) {
                created = true;
            } else if (!*before && *it && watched.minimized.contains(it.key())) {
                announcements.emplace_back(process, ApplicationWindowNotification::windowMiniaturized);
            }
        }
        for (auto it = watched.known.cbegin(); it != watched.known.cend(); ++it) {
            if (!current.contains(it.key())) {
                watched.minimized.remove(it.key());
                if (watched.destroyed.remove(it.key())) {
                    announcements.emplace_back(process, ApplicationWindowNotification::elementDestroyed);
                }
            }
        }
        if (created) {
            announcements.emplace_back(process, ApplicationWindowNotification::windowCreated);
        }
        watched.known = current;
    }
    for (const auto& [process, notification] : announcements) {
        // A handler may have ended the watch meanwhile.
        if (m_watched.contains(process)) {
            emit notified(process, notification);
        }
    }
}

} // namespace mivo
