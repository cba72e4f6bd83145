#include "engine/logging/queue_call.h"
#include "support/task_helpers.h"

#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace mivo {
namespace {

QCoro::Task<int> hop(SerialQueue& queue, QObject& context, std::function<int()> work) {
    QueueCall<int> call(queue, context, std::move(work));
    const int value = co_await call;
    // Back on the awaiting thread.
    EXPECT_EQ(QThread::currentThread(), context.thread());
    co_return value;
}

TEST(QueueCallTest, RunsOnTheQueueAndResumesOnTheContextsThreadWithTheValueOrTheError) {
    SerialQueue queue(QStringLiteral("test"));
    QObject context;
    QThread* ranOn = nullptr;
    EXPECT_EQ(test::runTask(hop(queue, context,
                                [&] {
                                    ranOn = QThread::currentThread();
                                    return 42;
                                })),
              42);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_THROW(test::runTask(hop(queue, context, []() -> int { throw std::runtime_error("failed"); })),
                 std::runtime_error);
}

} // namespace
} // namespace mivo
