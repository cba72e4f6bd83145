#pragma once

#include "platform/window_system.h"

namespace mivo {

/// Windows as a test sets them up.
class SimulatedWindowSystem final : public WindowSystem {
    Q_OBJECT

public:
    using WindowSystem::WindowSystem;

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
    QList<DesktopWindow> m_windows;
    std::optional<quint64> m_active;
    std::optional<QList<OnScreenWindow>> m_onScreen;
};

} // namespace mivo
