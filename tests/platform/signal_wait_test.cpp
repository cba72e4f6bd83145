#include "platform/signal_wait.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

/// Lets every call that is queued now run.
void drainQueuedCalls() {
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST(NextEmission, SeveralEmissionsInOneTurnEndTheWaitOnceAndReachNothingAfterIt) {
    QObject sender;
    int ended = 0;
    auto watch = [](QObject* from, int& count) -> QCoro::Task<bool> {
        const bool emitted = co_await nextEmission(from, &QObject::objectNameChanged, 5000ms);
        ++count;
        co_return emitted;
    };
    auto waiting = watch(&sender, ended);
    sender.setObjectName(QStringLiteral("first"));
    sender.setObjectName(QStringLiteral("second"));
    sender.setObjectName(QStringLiteral("third"));
    EXPECT_TRUE(runTask(std::move(waiting)));
    drainQueuedCalls();
    sender.setObjectName(QStringLiteral("after the wait"));
    drainQueuedCalls();
    EXPECT_EQ(ended, 1);
}

TEST(NextEmission, TheBoundOrTheSendersEndEndsTheWaitWithoutAnEmission) {
    QObject quiet;
    EXPECT_FALSE(runTask(nextEmission(&quiet, &QObject::objectNameChanged, 20ms)));

    auto* going = new QObject;
    auto waiting = nextEmission(going, &QObject::objectNameChanged, 5000ms);
    delete going;
    EXPECT_FALSE(runTask(std::move(waiting)));

    QObject* none = nullptr;
    EXPECT_FALSE(runTask(nextEmission(none, &QObject::objectNameChanged, 5000ms)));
}

} // namespace
} // namespace mivo::test
