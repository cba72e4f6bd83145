#pragma once

namespace mivo {

/// The desktops ("Spaces") of the session and the overview of all windows and desktops.
/// Main thread.
class SpacesController {
public:
    virtual ~SpacesController() = default;

    /// Whether the system has an overview of windows and desktops (Mission Control) that a
    /// program can show and hide.
    virtual bool canToggleMissionControl() const = 0;
};

} // namespace mivo
