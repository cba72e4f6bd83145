#pragma once

#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// How long the user has given no input (keyboard, pointer) to the desktop. Main thread.
class IdleTime {
public:
    virtual ~IdleTime() = default;

    /// Seconds since the last input, with their fraction; none when the system cannot tell.
    /// Never blocks the main thread.
    virtual QCoro::Task<std::optional<double>> idleSeconds() = 0;
};

} // namespace mivo
