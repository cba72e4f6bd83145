#pragma once

namespace mivo {

/// Starts finding out, on threads of their own, whether the session and system buses answer.
/// Call first thing in `main`: the answers are then in by the time Qt's own users of the bus
/// ask for it (accessibility does, synchronously, when the first window shows). Nothing here
/// connects through QtDBus to a bus that has not answered, so a bus that takes connections and
/// stays silent holds no thread of Qt's.
void startBusChecks();

/// Call on the main thread just before the first window shows: Qt's accessibility then asks
/// Qt's default session bus synchronously. While the session bus has not answered, that
/// default is pointed at no bus, so the question fails at once instead of waiting; the
/// program's own services still get the bus when it answers.
void keepQtFromUnansweredSessionBus();

} // namespace mivo
