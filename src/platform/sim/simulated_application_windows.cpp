#include "platform/sim/simulated_application_windows.h"

#include <algorithm>

namespace mivo {

bool SimulatedApplicationWindows::startObserving(qint64 processIdentifier) {
    m_attempts[processIdentifier].append(m_clock.continuousNow());
    if (m_refused.contains(processIdentifier)) {
        return false;
    }
    m_observed.try_emplace(processIdentifier);
    return true;
}

void SimulatedApplicationWindows::stopObserving(qint64 processIdentifier) {
    m_observed.erase(processIdentifier);
}

QSet<quint64>* SimulatedApplicationWindows::registered(qint64 processIdentifier,
                                                       ApplicationWindowNotification notification) {
    const auto watched = m_observed.find(processIdentifier);
    if (watched == m_observed.end()) {
        return nullptr;
    }
    switch (notification) {
    case ApplicationWindowNotification::elementDestroyed:
        return &watched->second.destroyed;
    case ApplicationWindowNotification::windowMiniaturized:
        return &watched->second.minimized;
    case ApplicationWindowNotification::windowCreated:
        break;
    }
    return nullptr;
}

WindowNotificationRegistration
SimulatedApplicationWindows::addWindowNotification(qint64 processIdentifier, const WindowElement& window,
                                                   ApplicationWindowNotification notification) {
    QSet<quint64>* set = registered(processIdentifier, notification);
    const QList<WindowElement> windows = m_windows.value(processIdentifier);
    const bool present = std::any_of(windows.begin(), windows.end(), [&](const WindowElement& element) {
        return element.elementHash == window.elementHash;
    });
    if (set == nullptr || !present) {
        return WindowNotificationRegistration::failed;
    }
    if (set->contains(window.elementHash)) {
        return WindowNotificationRegistration::alreadyAdded;
    }
    set->insert(window.elementHash);
    return WindowNotificationRegistration::added;
}

void SimulatedApplicationWindows::removeWindowNotification(qint64 processIdentifier,
                                                           const WindowElement& window,
                                                           ApplicationWindowNotification notification) {
    if (QSet<quint64>* set = registered(processIdentifier, notification)) {
        set->remove(window.elementHash);
    }
}

QCoro::Task<std::optional<QList<WindowElement>>>
SimulatedApplicationWindows::readWindows(qint64 processIdentifier) {
    m_reads[processIdentifier].append(m_clock.continuousNow());
    ++m_inFlight;
    co_await m_clock.sleep(m_readDuration);
    --m_inFlight;
    int& failing = m_failingReads[processIdentifier];
    if (failing > 0) {
        --failing;
        co_return std::nullopt;
    }
    co_return m_windows.value(processIdentifier);
}

void SimulatedApplicationWindows::setWindows(qint64 processIdentifier, QList<WindowElement> windows) {
    m_windows[processIdentifier] = std::move(windows);
}

void SimulatedApplicationWindows::addWindow(qint64 processIdentifier, const WindowElement& window) {
    m_windows[processIdentifier].append(window);
    if (m_observed.contains(processIdentifier)) {
        emit notified(processIdentifier, ApplicationWindowNotification::windowCreated);
    }
}

void SimulatedApplicationWindows::removeWindow(qint64 processIdentifier, quint64 elementHash) {
    m_windows[processIdentifier].removeIf(
        [&](const WindowElement& element) { return element.elementHash == elementHash; });
    QSet<quint64>* set = registered(processIdentifier, ApplicationWindowNotification::elementDestroyed);
    if (set != nullptr && set->remove(elementHash)) {
        emit notified(processIdentifier, ApplicationWindowNotification::elementDestroyed);
    }
}

void SimulatedApplicationWindows::minimizeWindow(qint64 processIdentifier, quint64 elementHash) {
    bool changed = false;
    for (WindowElement& element : m_windows[processIdentifier]) {
        if (element.elementHash == elementHash && element.minimized != true) {
            element.minimized = true;
            changed = true;
        }
    }
    QSet<quint64>* set = registered(processIdentifier, ApplicationWindowNotification::windowMiniaturized);
    if (changed && set != nullptr && set->contains(elementHash)) {
        emit notified(processIdentifier, ApplicationWindowNotification::windowMiniaturized);
    }
}

void SimulatedApplicationWindows::announce(qint64 processIdentifier,
                                           ApplicationWindowNotification notification) {
    if (m_observed.contains(processIdentifier)) {
        emit notified(processIdentifier, notification);
    }
}

void SimulatedApplicationWindows::setObservable(qint64 processIdentifier, bool observable) {
    if (observable) {
        m_refused.remove(processIdentifier);
    } else {
        m_refused.insert(processIdentifier);
    }
}

QSet<quint64> SimulatedApplicationWindows::registrations(qint64 processIdentifier,
                                                         ApplicationWindowNotification notification) const {
    const auto watched = m_observed.find(processIdentifier);
    if (watched == m_observed.end()) {
        return {};
    }
    return notification == ApplicationWindowNotification::elementDestroyed     ? watched->second.destroyed
           : notification == ApplicationWindowNotification::windowMiniaturized ? watched->second.minimized
                                                                               : QSet<quint64>{};
}

} // namespace mivo
