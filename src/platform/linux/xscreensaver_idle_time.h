#pragma once

#include "platform/idle_time.h"

#include <memory>

namespace mivo {

/// The X server's idle time from the MIT-SCREEN-SAVER extension (QueryInfo on the root
/// window), asked on a connection of its own from the thread pool. Synthetic input (XTest)
/// counts as input. None without a display or without the extension.
class XScreenSaverIdleTime final : public IdleTime {
public:
    XScreenSaverIdleTime();
    ~XScreenSaverIdleTime() override;

    QCoro::Task<std::optional<double>> idleSeconds() override;

private:
    struct Connection;
    std::shared_ptr<Connection> m_connection;
};

} // namespace mivo
