#include "platform/linux/reconnect_backoff.h"

#include <gtest/gtest.h>
#include <vector>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using Retry = ReconnectBackoff::Retry;

TEST(ReconnectBackoff, TellsTheFirstFailureOnlyAndWaitsLongerUpToFiveMinutes) {
    ReconnectBackoff backoff;
    std::vector<Retry> retries;
    for (int attempt = 0; attempt < 10; ++attempt) {
        retries.push_back(backoff.failed());
    }
    const std::vector<Retry> expected = {{5s, true},    {10s, false},  {20s, false},  {40s, false},
                                         {80s, false},  {160s, false}, {300s, false}, {300s, false},
                                         {300s, false}, {300s, false}};
    EXPECT_EQ(retries, expected);
}

TEST(ReconnectBackoff, AConnectionStartsTheScheduleAndTheTellingOver) {
    ReconnectBackoff backoff;
    backoff.failed();
    backoff.failed();
    backoff.failed();
    backoff.connected();
    EXPECT_EQ(backoff.failed(), (Retry{5s, true})) << "a server that went is told again";
    EXPECT_EQ(backoff.failed(), (Retry{10s, false}));
    backoff.connected();
    backoff.connected();
    EXPECT_EQ(backoff.failed(), (Retry{5s, true}));
}

} // namespace
} // namespace mivo
