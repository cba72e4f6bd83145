#include "platform/linux/xcb_request_queue.h"

#include <gtest/gtest.h>
#include <vector>

namespace mivo {
namespace {

// A worker is woken only by the push that finds the queue empty, and it takes every request
// queued by then: pushes behind it need no wake of their own, and the first push after the
// worker emptied the queue wakes it again.
TEST(XcbRequestQueueTest, OnlyAPushOntoAnEmptyQueueAsksForAWake) {
    XcbRequestQueue<int> queue;
    std::vector<bool> wakes;
    for (int request = 1; request <= 3; ++request) {
        wakes.push_back(queue.push(request));
    }
    EXPECT_EQ(wakes, (std::vector<bool>{true, false, false}));

    EXPECT_EQ(queue.take(), 1);
    EXPECT_FALSE(queue.push(4)); // behind 2 and 3, taken in the same turn
    std::vector<int> taken;
    while (const std::optional<int> request = queue.take()) {
        taken.push_back(*request);
    }
    EXPECT_EQ(taken, (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(queue.push(5));
}

} // namespace
} // namespace mivo
