#pragma once

#include <functional>

namespace mivo {

/// Runs `run(0)` to `run(count - 1)`, each once and in no set order, on the calling thread and
/// on helpers from Qt's global thread pool; returns when all have run. The caller works
/// through the runs itself, so a busy pool only slows the work down: nothing waits for a helper
/// that has not started. `run` must not throw, and must be safe to call from several threads
/// at once for different runs.
void forEachRunInParallel(int count, const std::function<void(int)>& run);

/// How many runs to cut work into so that each helper gets a few: more than the threads there
/// are, fewer than `most`.
int parallelRunCount(int most);

} // namespace mivo
