#include "platform/detached_workers.h"
#include "support/task_helpers.h"

#include <QObject>
#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;

/// Jobs that wait for as long as a test says, as a call on a share that does not answer.
class DetachedWorkersTest : public ::testing::Test {
protected:
    ~DetachedWorkersTest() override { release.set_value(); }

    std::function<int()> stuck() {
        return [waiting = release.get_future().share()] {
            waiting.wait();
            return 1;
        };
    }

    QObject receiver;
    std::promise<void> release;
};

TEST_F(DetachedWorkersTest, AJobThatDoesNotEndHoldsUpNoOtherAndItsResultComesOnTheReceiversThread) {
    DetachedWorkers workers(receiver, 4);
    // A worker idle beforehand: it takes the job that does not end, and no other may wait behind it.
    bool warmedUp = false;
    workers.run<int>([] { return 0; }, [&](int) { warmedUp = true; });
    ASSERT_TRUE(detail::spinUntil([&] { return warmedUp; }, 5000ms));
    bool stuckDone = false;
    workers.run<int>(stuck(), [&](int) { stuckDone = true; });
    // Posted at once after it, while the first worker may not have taken its job yet.
    std::vector<QThread*> doneOn;
    for (int i = 0; i < 3; ++i) {
        workers.run<int>([i] { return i; }, [&](int) { doneOn.push_back(QThread::currentThread()); });
    }
    ASSERT_TRUE(detail::spinUntil([&] { return doneOn.size() == 3; }, 5000ms));
    EXPECT_EQ(doneOn, std::vector<QThread*>(3, receiver.thread()));
    EXPECT_FALSE(stuckDone);
}

TEST_F(DetachedWorkersTest, EndingThePoolWaitsForNoJobAndDropsTheResultsStillToCome) {
    bool done = false;
    {
        DetachedWorkers workers(receiver, 2);
        workers.run<int>(stuck(), [&](int) { done = true; });
        ASSERT_TRUE(detail::spinUntil([&] { return workers.threadCount() == 1; }, 5000ms));
    }
    // The job ends after its pool: its result reaches nobody.
    release.set_value();
    release = std::promise<void>();
    detail::spinUntil([] { return false; }, 200ms);
    EXPECT_FALSE(done);
}

} // namespace
} // namespace mivo::test
