#include "engine/execution/elapsed_milliseconds.h"

namespace mivo {

qint64 elapsedMilliseconds(Clock::Duration from, Clock::Duration to) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    return milliseconds < 1 ? 0 : milliseconds;
}

} // namespace mivo
