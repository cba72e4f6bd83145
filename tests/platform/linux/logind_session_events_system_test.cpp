#include "platform/linux/logind_session_events.h"
#include "platform/private_system_bus.h"
#include "platform/sim/simulated_clock.h"
#include "support/task_helpers.h"

#include <QDBusMessage>
#include <gtest/gtest.h>
#include <unistd.h>

namespace mivo::test {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kSessionID = QStringLiteral("c3");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");

/// Session events from dbusmock's logind on a private system bus and from a screen locker this
/// test plays on the session bus.
class LogindSessionEventsSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!systemBus.isConnected() || !QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no buses";
        }
        ASSERT_TRUE(systemBus.startTemplate(QStringLiteral("logind"), kLogind));
        QDBusMessage add = QDBusMessage::createMethodCall(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                                          QStringLiteral("org.freedesktop.DBus.Mock"),
                                                          QStringLiteral("AddSession"));
        add.setArguments(
            {kSessionID, QStringLiteral("seat0"), quint32(::getuid()), QStringLiteral("user"), true});
        ASSERT_EQ(systemBus.bus().call(add, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
        qputenv("XDG_SESSION_ID", kSessionID.toUtf8());
        QObject::connect(&events, &SessionEvents::locked,
                         [this] { changes.append(QStringLiteral("locked")); });
        QObject::connect(&events, &SessionEvents::unlocked,
                         [this] { changes.append(QStringLiteral("unlocked")); });
        QObject::connect(&events, &SessionEvents::willSleep,
                         [this] { changes.append(QStringLiteral("sleep")); });
        events.attachSystemBus(systemBus.bus());
        events.attachSessionBus(QDBusConnection::sessionBus());
        ASSERT_TRUE(detail::spinUntil([&] { return !events.sessionPath().isEmpty(); }, 5000ms));
        ASSERT_TRUE(locker.registerService(kScreenSaver));
    }

    void TearDown() override {
        locker.unregisterService(kScreenSaver);
        QDBusConnection::disconnectFromBus(locker.name());
        qunsetenv("XDG_SESSION_ID");
    }

    void setLockedHint(bool locked) {
        QDBusMessage set = QDBusMessage::createMethodCall(
            kLogind, QStringLiteral("/org/freedesktop/login1/session/") + kSessionID,
            QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetLockedHint"));
        set.setArguments({locked});
        ASSERT_EQ(systemBus.bus().call(set, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    }

    void screenSaverActive(bool active) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                         kScreenSaver, QStringLiteral("ActiveChanged"));
        signal.setArguments({active});
        ASSERT_TRUE(locker.send(signal));
    }

    /// The changes announced once `count` of them came (or the wait ran out), a little later;
    /// with `count` 0, those of the next second.
    QStringList changesAfter(qsizetype count) {
        detail::spinUntil([&] { return count > 0 && changes.size() >= count; }, count > 0 ? 5000ms : 1000ms);
        detail::spinUntil([] { return false; }, 300ms);
        return std::exchange(changes, {});
    }

    PrivateSystemBus systemBus;
    SimulatedClock clock;
    LogindSessionEvents events{clock};
    QDBusConnection locker =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("locker"));
    QStringList changes;
};

TEST_F(LogindSessionEventsSystemTest, TwoLockSourcesMakeOneLockState) {
    setLockedHint(true);
    EXPECT_EQ(changesAfter(1), QStringList{QStringLiteral("locked")});
    screenSaverActive(true);
    EXPECT_TRUE(changesAfter(0).isEmpty());
    // Still locked while the locker says so.
    setLockedHint(false);
    EXPECT_TRUE(changesAfter(0).isEmpty());
    EXPECT_TRUE(events.isLocked());
    screenSaverActive(false);
    EXPECT_EQ(changesAfter(1), QStringList{QStringLiteral("unlocked")});
    // A locker alone counts too.
    screenSaverActive(true);
    EXPECT_EQ(changesAfter(1), QStringList{QStringLiteral("locked")});
}

TEST_F(LogindSessionEventsSystemTest, SignalsFromOthersThanLogindAreIgnored) {
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    forged.setArguments({true});
    ASSERT_TRUE(systemBus.bus().send(forged));
    EXPECT_TRUE(changesAfter(0).isEmpty());
}

} // namespace
} // namespace mivo::test
