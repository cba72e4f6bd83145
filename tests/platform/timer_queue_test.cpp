#include "platform/timer_queue.h"

#include <gtest/gtest.h>
#include <string>

using namespace std::chrono_literals;
using mivo::TimerQueue;

TEST(TimerQueue, FiresByDeadlineThenSchedulingOrder) {
    TimerQueue queue;
    std::string fired;
    queue.add(20ns, 0ns, [&] { fired += 'c'; });
    queue.add(10ns, 0ns, [&] { fired += 'a'; });
    queue.add(10ns, 0ns, [&] { fired += 'b'; });
    EXPECT_FALSE(queue.fireNext(9ns));
    while (queue.fireNext(20ns)) {
    }
    EXPECT_EQ(fired, "abc");
    EXPECT_EQ(queue.size(), 0u);
}

TEST(TimerQueue, RepeatingTimerThatFellBehindFiresOnceAndStaysOnItsGrid) {
    TimerQueue queue;
    int count = 0;
    const auto id = queue.add(10ns, 10ns, [&] { ++count; });
    // The machine slept through five intervals.
    while (queue.fireNext(55ns)) {
    }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(queue.earliestDeadline(), 60ns);
    queue.remove(id);
    EXPECT_FALSE(queue.earliestDeadline());
}

TEST(TimerQueue, CallbackMayRemoveItsOwnTimer) {
    TimerQueue queue;
    quint64 id = 0;
    int count = 0;
    id = queue.add(1ns, 1ns, [&] {
        ++count;
        queue.remove(id);
    });
    while (queue.fireNext(10ns)) {
    }
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(queue.contains(id));
}
