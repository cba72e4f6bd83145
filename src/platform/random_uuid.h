#pragma once

#include <QUuid>

namespace mivo {

/// A new random (version 4) UUID from a generator of the calling thread's own, seeded from the
/// system's random source on the thread's first draw: a few tens of nanoseconds a draw.
/// QUuid::createUuid asks the CPU's random-number instruction for every UUID, which costs about
/// 2 µs on one thread and 11 µs when seven threads draw at once, as the rules' parallel
/// validation does for every issue it finds. For identities only, never for secrets.
QUuid makeRandomUuid();

} // namespace mivo
