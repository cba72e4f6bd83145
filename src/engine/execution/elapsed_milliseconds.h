#pragma once

#include "platform/clock.h"

namespace mivo {

/// Whole milliseconds from `from` to `to`, two instants of the continuous clock
/// (`Clock::continuousNow`), truncated toward zero; never negative. Every duration the
/// execution log shows is measured with it, so a wall clock set back during a run cannot make
/// one negative.
qint64 elapsedMilliseconds(Clock::Duration from, Clock::Duration to);

} // namespace mivo
