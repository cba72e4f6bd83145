#pragma once

#include "platform/screens.h"

namespace mivo {

/// Monitors a test sets. Starts with one 1920x1080 primary monitor "SIM-1" (name atom 1).
class SimulatedScreens final : public Screens {
    Q_OBJECT
public:
    using Screens::Screens;

    std::optional<QList<ScreenInfo>> screens() const override { return m_screens; }

    /// Replaces the monitors (primary settled as the server would) and announces the change.
    void setScreens(QList<ScreenInfo> screens) {
        settlePrimaryScreen(screens);
        m_screens = std::move(screens);
        emit changed();
    }
    /// No display: the monitors are unknown.
    void setUnknown() {
        m_screens.reset();
        emit changed();
    }

private:
    std::optional<QList<ScreenInfo>> m_screens =
        QList<ScreenInfo>{{QStringLiteral("SIM-1"), QRect(0, 0, 1920, 1080), true, 1}};
};

} // namespace mivo
