#include "widgets/controls/window_keyboard_hold.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
#include <vector>

namespace mivo::test {
namespace {

struct KeyStep {
    bool press;
    quint32 keyCode;
    quint64 time;
    bool carriedOver;
};

/// A key event as X gives it to Qt: the X key code and the server's time; Qt's own repeat flag
/// left unset, as it is for most repeats.
bool feed(CarriedOverKeyRepeats& repeats, const KeyStep& step) {
    QKeyEvent event(step.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier,
                    step.keyCode, 0x77, 0);
    event.setTimestamp(step.time);
    return repeats.isCarriedOver(event);
}

TEST(CarriedOverKeyRepeatsTest, OnlyTheRepeatsOfAKeyDownBeforeTheWindowHadTheKeyboardAreCarriedOver) {
    const struct {
        const char* name;
        std::vector<KeyStep> steps;
    } cases[] = {
        {"the repeats of a key held since before",
         {{false, 25, 100, false}, {true, 25, 100, true}, {false, 25, 140, false}, {true, 25, 140, true}}},
        {"its release and a new press, which repeats as usual",
         {{false, 25, 100, false},
          {true, 25, 100, true},
          {false, 25, 130, false},
          {true, 25, 900, false},
          {false, 25, 1500, false},
          {true, 25, 1500, false}}},
        {"a key pressed at the window repeats as usual",
         {{true, 116, 10, false}, {false, 116, 670, false}, {true, 116, 670, false}}},
        {"a key released before the window had it, pressed again",
         {{false, 25, 100, false}, {true, 25, 200, false}}},
        {"another key's release at the same time", {{false, 25, 100, false}, {true, 116, 100, false}}},
        {"events without an X key code", {{false, 0, 0, false}, {true, 0, 0, false}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        CarriedOverKeyRepeats repeats;
        for (std::size_t i = 0; i < each.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(feed(repeats, each.steps[i]), each.steps[i].carriedOver);
        }
    }
    // A showing starts anew: the key held before it is carried over again.
    CarriedOverKeyRepeats repeats;
    feed(repeats, {true, 25, 100, false});
    repeats.clear();
    EXPECT_FALSE(feed(repeats, {false, 25, 300, false}));
    EXPECT_TRUE(feed(repeats, {true, 25, 300, true}));
}

TEST(CarriedOverKeyRepeatsTest, AKeyCarriedOverIsHeldFromItsFirstRepeatUntilItIsLetGo) {
    CarriedOverKeyRepeats repeats;
    EXPECT_FALSE(repeats.holdsCarriedOverKey()) << "a key that has not repeated is not known to be down";
    feed(repeats, {false, 25, 700, false});
    feed(repeats, {true, 25, 700, true});
    EXPECT_TRUE(repeats.holdsCarriedOverKey());
    // A key pressed at the window is none of it.
    feed(repeats, {true, 116, 710, false});
    feed(repeats, {false, 116, 720, false});
    EXPECT_TRUE(repeats.holdsCarriedOverKey());
    feed(repeats, {false, 25, 740, false});
    feed(repeats, {true, 25, 740, true});
    EXPECT_TRUE(repeats.holdsCarriedOverKey());
    feed(repeats, {false, 25, 760, false});
    EXPECT_FALSE(repeats.holdsCarriedOverKey()) << "let go";
    feed(repeats, {false, 25, 800, false});
    feed(repeats, {true, 25, 800, true});
    repeats.clear();
    EXPECT_FALSE(repeats.holdsCarriedOverKey());
}

} // namespace
} // namespace mivo::test
