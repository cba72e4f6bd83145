#pragma once

#include <functional>

namespace mivo {

/// Takes SIGTERM and SIGINT over from their default action (which ends the process at once)
/// and unblocks them. Call first thing in `main`, before any thread starts: a signal that
/// arrives before the event loop runs (or was held pending by a blocked mask) is kept and
/// handed to `quitOnTerminationSignals` once it is connected.
void installTerminationSignalHandlers();

/// Makes a write to a pipe or socket whose reader has gone (a speech service or sound server
/// that ended while we spoke to it) fail with EPIPE instead of ending the process at once with
/// SIGPIPE. Call first thing in `main`; the process runner gives the programs it starts the
/// default action back.
void ignoreBrokenPipeSignals();

/// Calls `onSignal` on the main thread when the process receives SIGTERM or SIGINT (also one
/// received earlier), so that they end the application through the same path as "Quit". Call
/// once, on the main thread, after the application object exists.
void quitOnTerminationSignals(std::function<void()> onSignal);

} // namespace mivo
