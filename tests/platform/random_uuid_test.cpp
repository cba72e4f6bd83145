#include "platform/random_uuid.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace mivo {
namespace {

TEST(RandomUuid, IsAVersionFourUuidOfTheStandardVariant) {
    for (int i = 0; i < 200; ++i) {
        const QUuid uuid = makeRandomUuid();
        ASSERT_EQ(uuid.version(), QUuid::Random) << uuid.toString().toStdString();
        ASSERT_EQ(uuid.variant(), QUuid::DCE) << uuid.toString().toStdString();
        ASSERT_FALSE(uuid.isNull());
    }
}

TEST(RandomUuid, DrawsFromSeveralThreadsAtOnceNeverRepeat) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::vector<QUuid>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            drawn[t].reserve(kEach);
            for (int i = 0; i < kEach; ++i) {
                drawn[t].push_back(makeRandomUuid());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    QSet<QUuid> seen;
    for (const std::vector<QUuid>& uuids : drawn) {
        for (const QUuid& uuid : uuids) {
            seen.insert(uuid);
        }
    }
    EXPECT_EQ(seen.size(), kThreads * kEach);
}

} // namespace
} // namespace mivo
