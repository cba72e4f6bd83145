#include "platform/notification_hub.h"
#include "platform/sim/simulated_session_events.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

TEST(SessionEventsTest, LockAndUnlockArePostedByNameAndSleepDelayHoldsAreCounted) {
    SimulatedSessionEvents events;
    NotificationHub hub;
    events.postScreenLockNotifications(hub);
    QStringList posted;
    QObject::connect(&hub, &NotificationHub::posted,
                     [&](const QString& name, const QVariantMap&) { posted.append(name); });
    events.setLocked(true);
    events.setLocked(true);
    events.setLocked(false);
    EXPECT_EQ(posted, (QStringList{QStringLiteral("com.apple.screenIsLocked"),
                                   QStringLiteral("com.apple.screenIsUnlocked")}));

    auto first = events.holdSleepDelay();
    {
        auto second = events.holdSleepDelay();
        auto moved = std::move(second);
        EXPECT_EQ(events.sleepDelayHoldCount(), 2);
    }
    EXPECT_EQ(events.sleepDelayHoldCount(), 1);
    first.reset();
    first.reset();
    EXPECT_EQ(events.sleepDelayHoldCount(), 0);
}

} // namespace
} // namespace mivo::test
