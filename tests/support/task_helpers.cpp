#include "support/task_helpers.h"

namespace mivo::test::detail {

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::chrono::milliseconds blockLimit) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longestBlock = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestBlock = std::max(longestBlock, sinceTurn.elapsed());
        sinceTurn.restart();
    });
    heartbeat.start();
    while (!done()) {
        if (total.elapsed() > limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    longestBlock = std::max(longestBlock, sinceTurn.elapsed());
    EXPECT_LE(longestBlock, blockLimit.count()) << "the event loop was blocked for " << longestBlock << " ms";
    return true;
}

} // namespace mivo::test::detail
