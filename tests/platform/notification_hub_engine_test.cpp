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
