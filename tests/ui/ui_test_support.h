#pragma once

#include <QApplication>

namespace mivo::test {

/// Runs what the event loop has queued, then the deferred deletions: closed windows go with the
/// next turn of the loop.
inline void runQueuedCalls() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace mivo::test
