#pragma once

#include "platform/spaces_controller.h"

namespace mivo {

/// Desktops as a test sets them up.
class SimulatedSpacesController final : public SpacesController {
public:
    bool canToggleMissionControl() const override { return m_missionControlSupported; }

    void setMissionControlSupported(bool supported) { m_missionControlSupported = supported; }

private:
    bool m_missionControlSupported = true;
};

} // namespace mivo
