#include "ui/run_cards/run_card_placement.h"

#include <gtest/gtest.h>

using namespace mivo;
namespace placement = mivo::run_card_placement;

TEST(RunCardPlacementTest, CardsStackDownFromTheTopRightAndStopAboveTheBottom) {
    const QRect frame(0, 25, 1440, 875);
    const QRect small(100, 0, 800, 150);
    const struct {
        QRect frame;
        int height;
        int index;
        QPoint expected;
    } cases[] = {
        {frame, 65, 0, {1080, 37}},
        {frame, 65, 1, {1080, 106}},
        {frame, 65, 2, {1080, 175}},
        {frame, 100, 1, {1080, 141}},
        // 12 + 69 would fall below 150 - 12 - 65: the card sits 12 above the bottom.
        {small, 65, 1, {540, 73}},
        {small, 65, 5, {540, 73}},
        {small, 100, 0, {540, 12}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placement::cardOrigin(c.frame, c.height, c.index), c.expected)
            << "height " << c.height << " index " << c.index;
    }
}

TEST(RunCardPlacementTest, TheTopmostFreePlaceAndTheScreenChosen) {
    EXPECT_EQ(placement::nextStackIndex({}), 0);
    EXPECT_EQ(placement::nextStackIndex({1, 2}), 0);
    EXPECT_EQ(placement::nextStackIndex({0, 2}), 1);
    EXPECT_EQ(placement::nextStackIndex({2, 0, 1}), 3);

    const QRect focused(1440, 0, 1920, 1050), primary(0, 0, 1440, 875), first(0, 0, 800, 600);
    EXPECT_EQ(placement::chooseVisibleFrame(focused, primary, {first}), focused);
    EXPECT_EQ(placement::chooseVisibleFrame(std::nullopt, primary, {first}), primary);
    EXPECT_EQ(placement::chooseVisibleFrame(std::nullopt, std::nullopt, {first}), first);
    EXPECT_EQ(placement::chooseVisibleFrame(std::nullopt, std::nullopt, {}), std::nullopt);
}
