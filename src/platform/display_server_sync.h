#pragma once

#include <qcoro/qcorotask.h>

namespace mivo {

/// Completes once the display server has carried out every request that the application's own
/// windows sent before the call, and the window manager has taken down the frame of every one
/// of them that is hidden, so that a window just hidden is off the screen for every other
/// client (a screen capture reads what lies below it). Waited for off the main thread, on the
/// window manager's own notices and for at most half a second; at once without an X display
/// (offscreen, the simulated desktop).
QCoro::Task<void> displayServerCaughtUp();

} // namespace mivo
