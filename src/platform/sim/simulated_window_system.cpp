#include "platform/sim/simulated_window_system.h"

#include <algorithm>

namespace mivo {

QString SimulatedWindowSystem::callName(WindowRequest request) const {
    return request == WindowRequest::raise || request == WindowRequest::close
               ? QStringLiteral("AXUIElementPerformAction")
               : QStringLiteral("AXUIElementSetAttributeValue");
}

QString SimulatedWindowSystem::replyDescription(int code) const {
    switch (code) {
    case 0:
        return QStringLiteral("success");
    case -25202:
        return QStringLiteral("invalidUIElement");
    case -25205:
        return QStringLiteral("attributeUnsupported");
    default:
        return QStringLiteral("failure");
    }
}

int SimulatedWindowSystem::request(WindowRequest request, quint64 window, QPoint position) {
    m_requests.append({request, window, position});
    const auto found =
        std::find_if(m_windows.cbegin(), m_windows.cend(),
                     [window](const DesktopWindow& candidate) { return candidate.id == window; });
    if (found == m_windows.cend()) {
        return -25202;
    }
    if (const int code = m_codes.value(window, 0); code != 0) {
        return code;
    }
    if (m_ignored.value(window).contains(request)) {
        return 0;
    }
    const qsizetype index = found - m_windows.cbegin();
    QList<DesktopWindow> windows = m_windows;
    DesktopWindow& changed = windows[index];
    std::optional<quint64> active = m_active;
    switch (request) {
    case WindowRequest::minimize:
        changed.minimized = true;
        break;
    case WindowRequest::restore:
        changed.minimized = false;
        break;
    case WindowRequest::enterFullScreen:
    case WindowRequest::exitFullScreen:
        changed.fullScreen = request == WindowRequest::enterFullScreen;
        break;
    case WindowRequest::move:
        changed.frame.moveTopLeft(position);
        break;
    case WindowRequest::raise: {
        const DesktopWindow raised = changed;
        windows.removeAt(index);
        windows.prepend(raised);
        active = window;
        break;
    }
    case WindowRequest::close:
        windows.removeAt(index);
        if (active == window) {
            active.reset();
        }
        break;
    }
    setState(windows, active);
    return 0;
}

QString SimulatedWindowSystem::ownWindowCallName(OwnWindowRequest request) const {
    switch (request) {
    case OwnWindowRequest::showNormal:
        return QStringLiteral("NSWindow.deminiaturize");
    case OwnWindowRequest::activate:
        return QStringLiteral("NSApp.activate(ignoringOtherApps:)");
    case OwnWindowRequest::raise:
        break;
    }
    return QStringLiteral("NSWindow.makeKeyAndOrderFront");
}

void SimulatedWindowSystem::requestOwnWindow(OwnWindowRequest request, quint64 window) {
    m_ownRequests.append({request, window});
    for (OwnWindow& own : m_ownWindows) {
        if (own.id != window) {
            continue;
        }
        switch (request) {
        case OwnWindowRequest::showNormal:
            own.minimized = false;
            break;
        case OwnWindowRequest::activate:
            break;
        case OwnWindowRequest::raise:
            for (OwnWindow& other : m_ownWindows) {
                other.active = other.id == window;
            }
            own.visible = true;
            break;
        }
    }
}

} // namespace mivo
