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

private:
    QList<DesktopWindow> m_windows;
    std::optional<quint64> m_active;
};

} // namespace mivo
