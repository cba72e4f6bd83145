#include "platform/keyboard_grab.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace mivo {
namespace {

constexpr quint16 shiftMask = 0x01;
constexpr quint16 lockMask = 0x02;
constexpr quint16 controlMask = 0x04;
constexpr quint16 mod4Mask = 0x40;

TEST(KeyboardGrabTest, ReadsKeysAndWhichModifiersStayHeld) {
    struct Case {
        const char* name;
        bool isPress;
        quint32 keysym;
        quint16 state;
        GrabbedKeyEvent expected;
    };
    const Case cases[] = {
        {"Super pressed alone", true, 0xffeb, 0, {true, true, std::nullopt, KeyModifier::command}},
        {"Shift pressed with Super held",
         true,
         0xffe1,
         mod4Mask,
         {true, true, std::nullopt, KeyModifier::command | KeyModifier::shift}},
        {"K with Super and Shift (upper-case keysym)",
         true,
         'K',
         mod4Mask | shiftMask,
         {true, false, KeyPress{40, KeyModifier::command | KeyModifier::shift, QStringLiteral("K")},
          KeyModifier::command | KeyModifier::shift}},
        {"Super released with Shift still held",
         false,
         0xffec,
         mod4Mask | shiftMask,
         {false, true, std::nullopt, KeyModifier::shift}},
        {"the last modifier released", false, 0xffe3, controlMask, {false, true, std::nullopt, 0}},
        {"Caps Lock is no modifier",
         false,
         'k',
         lockMask,
         {false, false, KeyPress{40, 0, QStringLiteral("K")}, 0}},
        {"a key without a stored code", true, 0x20ac /* EuroSign */, 0, {true, false, std::nullopt, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyboardGrab::readKey(c.isPress, c.keysym, c.state), c.expected) << c.name;
    }
}

TEST(KeyboardGrabTest, ReadsTheNativeFieldsOfAQtKeyEvent) {
    // Qt's own key and modifiers say Escape with Ctrl; the native fields, which count, say K.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier, quint32{0}, quint32{'k'},
                          quint32{shiftMask});
    const auto read = KeyboardGrab::readKeyEvent(event);
    ASSERT_TRUE(read && read->key);
    EXPECT_EQ(*read->key, (KeyPress{40, KeyModifier::shift, QStringLiteral("K")}));
    EXPECT_FALSE(KeyboardGrab::readKeyEvent(QKeyEvent(QEvent::ShortcutOverride, Qt::Key_K, {})));
}

} // namespace
} // namespace mivo
