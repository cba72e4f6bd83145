#pragma once

#include <functional>

namespace mivo {

/// Calls `onSignal` on the main thread when the process receives SIGTERM or SIGINT, so that
/// they end the application through the same path as "Quit". Call once, on the main thread,
/// after the application object exists.
void quitOnTerminationSignals(std::function<void()> onSignal);

} // namespace mivo
