#pragma once

#include <qcoro/qcorotask.h>

namespace mivo {

/// Completes once the display server has carried out every request that the application's own
/// windows sent before the call, so that a window just hidden is off the screen for every other
/// client (a screen capture reads what lies below it). One round trip, waited for off the main
/// thread; at once without an X display (offscreen, the simulated desktop).
QCoro::Task<void> displayServerCaughtUp();

} // namespace mivo
