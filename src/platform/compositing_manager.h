#pragma once

#include <optional>

namespace mivo {

/// Whether a compositing manager runs on the X display (the screen's _NET_WM_CM_S<n> selection
/// has an owner), so that translucent windows show translucent rather than black. Read once,
/// at the first call, on a connection of its own (a few quick round trips), then kept: floating
/// windows ask when they are made. False without an X display (offscreen, another platform).
bool compositingManagerRunning();

/// Replaces the answer, for tests and the simulated desktop; none reads the display again.
void setCompositingManagerRunning(std::optional<bool> running);

} // namespace mivo
