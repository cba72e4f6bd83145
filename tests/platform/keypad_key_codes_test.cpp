#include "platform/key_codes.h"

#include <gtest/gtest.h>

using namespace mivo;

TEST(KeypadKeyCodesTest, TheKeypadMapsToItsDigitKeysWhateverNumLocksState) {
    // keysym with Num Lock off, keysym with Num Lock on, stored key code
    const struct {
        quint32 off;
        quint32 on;
        quint16 keyCode;
    } cases[] = {
        {0xff9e, 0xffb0, 82}, {0xff9c, 0xffb1, 83}, {0xff99, 0xffb2, 84}, {0xff9b, 0xffb3, 85},
        {0xff96, 0xffb4, 86}, {0xff9d, 0xffb5, 87}, {0xff98, 0xffb6, 88}, {0xff95, 0xffb7, 89},
        {0xff97, 0xffb8, 91}, {0xff9a, 0xffb9, 92}, {0xff9f, 0xffae, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(KeyCodes::keyCode(c.off), c.keyCode);
        EXPECT_EQ(KeyCodes::keyCode(c.on), c.keyCode);
        // The key keeps its Num Lock keysym, the one a grab looks up.
        EXPECT_EQ(KeyCodes::keysym(c.keyCode), c.on);
        const auto press = KeyCodes::keyPressFromX(c.off, 0x04);
        ASSERT_TRUE(press);
        EXPECT_EQ(press->keyCode, c.keyCode);
        EXPECT_EQ(press->characters, KeyCodes::display(c.keyCode));
    }
    // The navigation block's own keys stay themselves.
    EXPECT_EQ(KeyCodes::keyCode(0xff57), 119); // End
    EXPECT_EQ(KeyCodes::keyCode(0xff54), 125); // Down
}
