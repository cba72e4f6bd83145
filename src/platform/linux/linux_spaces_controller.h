#pragma once

#include "platform/spaces_controller.h"

namespace mivo {

/// X11 window managers share no interface for an overview of all windows and desktops, so
/// there is no Mission Control to show.
class LinuxSpacesController final : public SpacesController {
public:
    bool canToggleMissionControl() const override { return false; }
};

} // namespace mivo
