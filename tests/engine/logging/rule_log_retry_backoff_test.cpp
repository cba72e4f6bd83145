#include "engine/logging/rule_log_retry_backoff.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

TEST(RuleLogRetryBackoffTest, WaitsOneSecondThenDoublesUpToAMinuteAndStartsOverAfterASuccess) {
    RuleLogRetryBackoff backoff;
    EXPECT_TRUE(backoff.mayTry(0s));

    backoff.failed(100s); // the handle was lost
    EXPECT_FALSE(backoff.mayTry(100s));
    EXPECT_TRUE(backoff.mayTry(101s));

    // Each failed attempt doubles the wait: 2, 4, 8, 16, 32, then 60, 60.
    std::chrono::seconds now = 101s;
    for (std::chrono::seconds wait : {2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
        backoff.failed(now);
        EXPECT_FALSE(backoff.mayTry(now + wait - 1ms)) << wait.count();
        EXPECT_TRUE(backoff.mayTry(now + wait)) << wait.count();
        now += wait;
    }

    backoff.succeeded();
    EXPECT_TRUE(backoff.mayTry(now));
    backoff.failed(now);
    EXPECT_TRUE(backoff.mayTry(now + 1s));
    EXPECT_FALSE(backoff.mayTry(now + 999ms));
}

} // namespace
} // namespace mivo
