#pragma once

#include <QtGlobal>

namespace mivo {

/// Grows at each change of the process's local zone that the real clock follows, before it
/// announces the change, so that what was made for one zone (a formatter given its id) can be
/// kept until the next. Thread-safe.
quint64 localTimeZoneGeneration();
/// Called by the real clock once the C library and ICU follow a new local zone.
void noteLocalTimeZoneChanged();

} // namespace mivo
