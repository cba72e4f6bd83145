#pragma once

#include "model/qt_printers.h"
#include "platform/sim/simulated_platform.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <ostream>

namespace mivo::test {

using mivo::SimulatedPlatform;

/// Counts the notifications of one name and checks that each arrives on the main thread.
class NotificationCounter {
public:
    NotificationCounter(NotificationHub& hub, const QString& name) {
        hub.observe(name, &m_context, [this](const QVariantMap&) {
            ++m_count;
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        });
    }
    int count() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

/// Runs the calls queued to the main loop (refreshes start on a later turn), then the deferred
/// deletions: closed windows go with the next turn of the loop.
inline void runQueuedCalls() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace mivo::test
