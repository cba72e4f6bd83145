#include "platform/uuid_key.h"

#include <QSet>
#include <gtest/gtest.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mivo {
namespace {

const QUuid kBase = QUuid::fromString(QStringLiteral("6f1c2a4e-93b7-4d21-8a5c-0e4f7b9d3c12"));

/// Identifiers that differ only where a counter is written twice, so that Qt's folding hash
/// gives every one of them the same value.
struct IdPattern {
    const char* name;
    QUuid (*make)(quint32 counter);
};

const IdPattern kPatterns[] = {
    {"the same counter in the first and the last eight digits",
     [](quint32 counter) {
         return QUuid::fromString(
             QStringLiteral("%1-0000-4000-8000-0000%1").arg(counter, 8, 16, QLatin1Char('0')));
     }},
    {"two bytes apart",
     [](quint32 counter) {
         QUuid id = kBase;
         id.data1 ^= counter & 0xff;
         id.data4[3] ^= uchar(counter);
         return id;
     }},
};

constexpr int kCount = 256;

TEST(UuidKey, SpreadsIdentifiersThatQtsHashFoldsTogether) {
    const size_t seed = QHashSeed::globalSeed();
    for (const IdPattern& pattern : kPatterns) {
        SCOPED_TRACE(pattern.name);
        QSet<size_t> qtHashes;
        std::unordered_set<size_t> hashes;
        std::unordered_set<size_t> buckets;
        for (quint32 counter = 0; counter < kCount; ++counter) {
            const QUuid id = pattern.make(counter);
            qtHashes.insert(qHash(id, seed));
            hashes.insert(qHash(UuidKey(id), seed));
            buckets.insert(qHash(UuidKey(id), seed) % kCount);
        }
        // The fault: Qt's hash puts every one of them in one bucket.
        EXPECT_EQ(qtHashes.size(), 1);
        EXPECT_EQ(hashes.size(), size_t(kCount));
        // Random hashes fill about 63 % of as many buckets as keys.
        EXPECT_GT(buckets.size(), size_t(kCount / 2));
    }
}

TEST(UuidKey, HashesWithTheTablesSeed) {
    const UuidKey key = kPatterns[0].make(7);
    EXPECT_NE(qHash(key, 1), qHash(key, 2));
    EXPECT_EQ(qHash(key, 1), qHash(UuidKey(kPatterns[0].make(7)), 1));
    EXPECT_EQ(std::hash<UuidKey>{}(key), qHash(key, QHashSeed::globalSeed()));
}

TEST(UuidKey, ComparesAndOrdersAsTheUuid) {
    const QUuid low = kPatterns[0].make(1);
    const QUuid high = kPatterns[0].make(2);
    ASSERT_LT(low, high);
    EXPECT_TRUE(UuidKey(low) == low);
    EXPECT_TRUE(low == UuidKey(low));
    EXPECT_FALSE(UuidKey(low) == UuidKey(high));
    EXPECT_TRUE(UuidKey(low) < UuidKey(high));
    EXPECT_FALSE(UuidKey(high) < low);
    EXPECT_TRUE(UuidKey().isNull());
    EXPECT_EQ(UuidKey(low).toString(), low.toString());
}

TEST(UuidKey, TablesTakeAndGiveUuids) {
    UuidSet set{kPatterns[0].make(1), kPatterns[0].make(2)};
    EXPECT_TRUE(set.contains(kPatterns[0].make(2)));
    EXPECT_FALSE(set.contains(kPatterns[0].make(3)));

    UuidHash<int> hash;
    for (quint32 counter = 0; counter < kCount; ++counter) {
        hash.insert(kPatterns[0].make(counter), int(counter));
    }
    ASSERT_EQ(hash.size(), kCount);
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        const QUuid& id = it.key();
        EXPECT_EQ(id, kPatterns[0].make(quint32(it.value())));
    }

    std::unordered_map<UuidKey, int> map{{kPatterns[1].make(5), 5}};
    EXPECT_EQ(map.at(kPatterns[1].make(5)), 5);
    EXPECT_FALSE(map.contains(kPatterns[1].make(6)));
}

} // namespace
} // namespace mivo
