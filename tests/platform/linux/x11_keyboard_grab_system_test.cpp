#include "platform/keyboard_holder.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "support/task_helpers.h"
#include "support/xterm_client.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRasterWindow>
#include <gtest/gtest.h>
#include <vector>

namespace mivo {
namespace {

/// A window that records what a key recorder reads from its key events.
class RecordingWindow final : public QRasterWindow {
public:
    std::vector<GrabbedKeyEvent> keys;
    int deactivations = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            if (const auto key = KeyboardGrab::readKeyEvent(static_cast<QKeyEvent&>(*event))) {
                keys.push_back(*key);
            }
            return true;
        }
        if (event->type() == QEvent::WindowDeactivate) {
            ++deactivations;
        }
        return QRasterWindow::event(event);
    }
};

using test::xdotool;
constexpr auto spinUntil = test::spinFor;

class X11KeyboardGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        ASSERT_TRUE(spinUntil([&] { return window.isExposed() && window.isActive(); }));
    }
    void TearDown() override { grab.release(window); }

    X11KeyboardGrab grab;
    RecordingWindow window;
};

TEST_F(X11KeyboardGrabTest, IsGrantedAndThenRefusesAnotherClientUntilReleased) {
    test::KeyboardHolder holder(QStringLiteral(MIVO_KEYBOARD_HOLDER));
    ASSERT_TRUE(holder.isStarted());
    ASSERT_TRUE(grab.grab(window));
    EXPECT_EQ(holder.grab(), QStringLiteral("refused"));
    grab.release(window);
    EXPECT_EQ(holder.grabOnceFree(), QStringLiteral("granted"));

    // And the other way round: while the helper holds the keyboard, ours is refused.
    EXPECT_FALSE(grab.grab(window));
    EXPECT_EQ(holder.release(), QStringLiteral("released"));
    EXPECT_TRUE(grab.grab(window));
}

TEST_F(X11KeyboardGrabTest, KeysReachTheHolderAfterAnotherWindowIsActivated) {
    ASSERT_TRUE(grab.grab(window));
    // Another program's window comes to the front (the window manager focuses it on mapping).
    test::XtermClient other(QStringLiteral("keyboard grab test"));
    ASSERT_TRUE(other.started());
    // The deactivation arrives although the keys stay ours: a recorder must end on it.
    ASSERT_TRUE(spinUntil([&] { return window.deactivations > 0; }));

    xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("keydown"),
             QStringLiteral("shift"), QStringLiteral("key"), QStringLiteral("k"), QStringLiteral("keyup"),
             QStringLiteral("super"), QStringLiteral("keyup"), QStringLiteral("shift")});
    ASSERT_TRUE(spinUntil([&] { return window.keys.size() >= 6; })) << window.keys.size() << " keys";

    const std::vector<GrabbedKeyEvent>& keys = window.keys;
    constexpr quint8 superShift = KeyModifier::command | KeyModifier::shift;
    EXPECT_TRUE(keys[0].isPress && keys[0].isModifierKey);
    EXPECT_EQ(keys[0].modifiersAfter, KeyModifier::command);
    EXPECT_EQ(keys[1].modifiersAfter, superShift);
    ASSERT_TRUE(keys[2].isPress && keys[2].key);
    EXPECT_EQ(*keys[2].key, (KeyPress{40, superShift, QStringLiteral("K")}));
    EXPECT_FALSE(keys[3].isPress);
    EXPECT_EQ(keys[3].modifiersAfter, superShift);
    // A modifier's release carries the modifiers still held; the last one leaves none.
    EXPECT_TRUE(!keys[4].isPress && keys[4].isModifierKey);
    EXPECT_EQ(keys[4].modifiersAfter, KeyModifier::shift);
    EXPECT_EQ(keys[5].modifiersAfter, 0);
}

} // namespace
} // namespace mivo
