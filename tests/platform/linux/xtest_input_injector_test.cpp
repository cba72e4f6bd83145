#include "platform/linux/xtest_input_injector.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(XTestInputInjector, KeysymsFollowTheCharactersAndLineBreaksBecomeReturn) {
    const QList<quint32> keysyms = XTestInputInjector::keysymsForText(
        QStringLiteral("a\u00e9\r\nb\rc\t\u0001\u2713") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(keysyms, (QList<quint32>{'a', 0xe9, 0xff0d, 'b', 0xff0d, 'c', 0xff09, 0x01002713, 0x0101F600}));
}

TEST(XTestInputInjector, LettersOffTheKeyboardShareTheSpareCodesInAsFewBatchesAsTheOrderAllows) {
    struct Case {
        QList<quint32> missing;
        qsizetype spareCodes;
        QList<qsizetype> ends;
    };
    const Case cases[] = {
        {{}, 3, {}},
        {{'a'}, 0, {}},
        // Repeats take no further code.
        {{'a', 'b', 'a', 'a', 'b'}, 2, {5}},
        {{'a', 'b', 'c', 'a'}, 3, {4}},
        // A batch goes on while its letters fit: "a" after "d" is in the second batch.
        {{'a', 'b', 'c', 'd', 'a', 'd', 'e'}, 3, {3, 7}},
        {{'a', 'b', 'c', 'd', 'e'}, 1, {1, 2, 3, 4, 5}},
        {{'a', 'a', 'b', 'b', 'a'}, 1, {2, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.missing.size() << " letters, " << c.spareCodes << " codes");
        EXPECT_EQ(XTestInputInjector::spareCodeBatches(c.missing, c.spareCodes), c.ends);
    }
}

TEST(XTestInputInjector, AScrollIsOneWheelClickPerFiftyPointsAndAtLeastOne) {
    using Wheel = XTestInputInjector::WheelClicks;
    struct Case {
        qint32 vertical;
        qint32 horizontal;
        QList<Wheel> wheels;
    };
    const Case cases[] = {
        {0, 30, {{6, 1}}},         // left
        {0, -30, {{7, 1}}},        // right
        {-1, 0, {{5, 1}}},         // down
        {-150, 0, {{5, 3}}},       // down
        {-100000, 0, {{5, 2000}}}, // down
        {75, 0, {{4, 2}}},         // up, half a click rounds up
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.horizontal);
        EXPECT_EQ(XTestInputInjector::wheelClicks(c.vertical, c.horizontal), c.wheels);
    }
}

} // namespace
} // namespace mivo
