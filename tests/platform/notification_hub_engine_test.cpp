#include "platform/notification_hub.h"
#include "support/task_helpers.h"

#include <QThread>
#include <gtest/gtest.h>

using mivo::NotificationHub;

TEST(NotificationHub, PostsFromOtherThreadsAreDeliveredOnTheMainThread) {
    NotificationHub hub;
    QObject context;
    QThread* deliveredOn = nullptr;
    QVariantMap received;
    hub.observe("systemPermissionStatusDidChange", &context, [&](const QVariantMap& payload) {
        deliveredOn = QThread::currentThread();
        received = payload;
    });
    hub.observe("other", &context, [&](const QVariantMap&) { ADD_FAILURE() << "wrong name delivered"; });
    std::unique_ptr<QThread> worker(QThread::create([&] {
        hub.post("systemPermissionStatusDidChange", {{"signature", "abc"}});
    }));
    worker->start();
    worker->wait();
    EXPECT_EQ(deliveredOn, nullptr) << "delivered before the main loop turned";
    mivo::test::detail::spinUntil([&] { return deliveredOn != nullptr; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(received.value("signature").toString(), "abc");
}

TEST(NotificationHub, PostsOnTheMainThreadAreDeliveredAtOnceAndStopWithTheContext) {
    NotificationHub hub;
    int calls = 0;
    {
        QObject context;
        hub.observe("appThemeDidChange", &context, [&](const QVariantMap&) { ++calls; });
        hub.post("appThemeDidChange");
        EXPECT_EQ(calls, 1);
    }
    hub.post("appThemeDidChange");
    EXPECT_EQ(calls, 1);
}

namespace {

/// Counts the queued calls an object receives.
class QueuedCallCounter final : public QObject {
public:
    int calls = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        calls += event->type() == QEvent::MetaCall ? 1 : 0;
        return false;
    }
};

} // namespace

TEST(NotificationHub, PostsThatPileUpOnAnotherThreadWakeTheMainThreadOnceInTheirOrder) {
    NotificationHub hub;
    QueuedCallCounter counter;
    hub.installEventFilter(&counter);
    QObject context;
    QList<int> received;
    hub.observe("Mivo.RuleLogger.didRecordEntry", &context,
                [&](const QVariantMap& payload) { received.append(payload.value("step").toInt()); });
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int step = 1; step <= 50; ++step) {
            hub.post("Mivo.RuleLogger.didRecordEntry", {{"step", step}});
        }
    }));
    worker->start();
    worker->wait();
    mivo::test::detail::spinUntil([&] { return received.size() == 50; }, std::chrono::milliseconds(2000));
    QList<int> expected;
    for (int step = 1; step <= 50; ++step) {
        expected.append(step);
    }
    EXPECT_EQ(received, expected);
    EXPECT_EQ(counter.calls, 1);
    // A post after the delivery wakes the main thread again.
    std::unique_ptr<QThread> later(QThread::create([&] {
        hub.post("Mivo.RuleLogger.didRecordEntry", {{"step", 51}});
    }));
    later->start();
    later->wait();
    mivo::test::detail::spinUntil([&] { return received.size() == 51; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(received.size(), 51);
    EXPECT_EQ(counter.calls, 2);
}
