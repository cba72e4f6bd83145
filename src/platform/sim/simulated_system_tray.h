#pragma once

#include "platform/system_tray.h"

namespace mivo {

/// A tray that tests put up and take down; none at first.
class SimulatedSystemTray final : public SystemTray {
public:
    bool isPresent() const override { return m_present; }

    void setPresent(bool present) {
        if (present != m_present) {
            m_present = present;
            emit presenceChanged(present);
        }
    }

private:
    bool m_present = false;
};

} // namespace mivo
