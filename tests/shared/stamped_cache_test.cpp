#include "shared/stamped_cache.h"

#include <QString>
#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(StampedCache, KeepsItsContentsUntilTheStampChanges) {
    StampedCache<std::pair<QString, int>, QString> cache;
    int made = 0;
    const auto make = [&made] {
        return QStringLiteral("made %1").arg(++made);
    };

    EXPECT_EQ(cache.under({QStringLiteral("en"), 1}, make), QStringLiteral("made 1"));
    cache.under({QStringLiteral("en"), 1}, make) += QStringLiteral(" and kept");
    EXPECT_EQ(cache.under({QStringLiteral("en"), 1}, make), QStringLiteral("made 1 and kept"));
    // Either part of the stamp moving on makes the contents again; going back does too.
    EXPECT_EQ(cache.under({QStringLiteral("en"), 2}, make), QStringLiteral("made 2"));
    EXPECT_EQ(cache.under({QStringLiteral("zh-Hans"), 2}, make), QStringLiteral("made 3"));
    EXPECT_EQ(cache.under({QStringLiteral("en"), 1}, make), QStringLiteral("made 4"));

    StampedCache<int, QString> empty;
    empty.under(0) = QStringLiteral("filled");
    EXPECT_EQ(empty.under(0), QStringLiteral("filled"));
    EXPECT_EQ(empty.under(1), QString()) << "a new stamp drops what was put in";
}

} // namespace
} // namespace mivo
