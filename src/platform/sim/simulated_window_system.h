#pragma once

#include "platform/window_system.h"

#include <QHash>
#include <QSet>

namespace mivo {

/// Windows as a test sets them up. Requests are recorded and take effect at once, unless the
/// test said the window ignores them (a window that refuses a place, or a close held up by a
/// question) or answers them with an error. The log names the calls after the desktop it
/// stands for.
class SimulatedWindowSystem final : public WindowSystem {
    Q_OBJECT

public:
    using WindowSystem::WindowSystem;

    std::optional<QRect> workArea() const override { return m_workArea; }
    QString callName(WindowRequest request) const override;
    QString stateReadCallName() const override { return QStringLiteral("AXUIElementCopyAttributeValue"); }
    QString replyDescription(int code) const override;
    int request(WindowRequest request, quint64 window, QPoint position = {}) override;
    QList<OwnWindow> ownWindows() const override { return m_ownWindows; }
    QString ownWindowCallName(OwnWindowRequest request) const override;
    void requestOwnWindow(OwnWindowRequest request, quint64 window) override;

    void setWorkArea(std::optional<QRect> area) { m_workArea = area; }
    /// The window takes these requests without acting on them.
    void setIgnoredRequests(quint64 window, QSet<WindowRequest> requests) {
        m_ignored.insert(window, std::move(requests));
    }
    /// Every request for the window answers `code` (0: taken).
    void setReplyCode(quint64 window, int code) { m_codes.insert(window, code); }
    void setOwnWindows(QList<OwnWindow> windows) { m_ownWindows = std::move(windows); }

    struct RequestMade {
        WindowRequest request;
        quint64 window;
        QPoint position;
        friend bool operator==(const RequestMade&, const RequestMade&) = default;
    };
    const QList<RequestMade>& requests() const { return m_requests; }
    struct OwnRequestMade {
        OwnWindowRequest request;
        quint64 window;
        friend bool operator==(const OwnRequestMade&, const OwnRequestMade&) = default;
    };
    const QList<OwnRequestMade>& ownRequests() const { return m_ownRequests; }

    QList<DesktopWindow> windows() const override { return m_windows; }
    std::optional<quint64> activeWindow() const override { return m_active; }
    QList<OnScreenWindow> onScreenWindows() const override {
        return m_onScreen ? *m_onScreen : WindowSystem::onScreenWindows();
    }

    /// The windows front to back.
    void setWindows(const QList<DesktopWindow>& windows) {
        if (windows != m_windows) {
            m_windows = windows;
            emit windowsChanged();
        }
    }
    void setActiveWindow(std::optional<quint64> id) {
        if (id != m_active) {
            m_active = id;
            emit activeWindowChanged();
        }
    }

    /// Windows and the active one changed at once, announced as the X11 desktop does: the
    /// windows first, then the active window.
    void setState(const QList<DesktopWindow>& windows, std::optional<quint64> id) {
        const bool windowsChanged = windows != m_windows;
        const bool activeChanged = id != m_active;
        m_windows = windows;
        m_active = id;
        if (windowsChanged) {
            emit this->windowsChanged();
        }
        if (activeChanged) {
            emit activeWindowChanged();
        }
    }
    /// The on-screen list as the test sets it; none: derived from the windows.
    void setOnScreenWindows(std::optional<QList<OnScreenWindow>> windows) { m_onScreen = std::move(windows); }

private:
    std::optional<QRect> m_workArea;
    QHash<quint64, QSet<WindowRequest>> m_ignored;
    QHash<quint64, int> m_codes;
    QList<RequestMade> m_requests;
    QList<OwnWindow> m_ownWindows;
    QList<OwnRequestMade> m_ownRequests;
    QList<DesktopWindow> m_windows;
    std::optional<quint64> m_active;
    std::optional<QList<OnScreenWindow>> m_onScreen;
};

} // namespace mivo
