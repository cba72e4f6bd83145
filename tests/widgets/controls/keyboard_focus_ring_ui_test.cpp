#include "themed_window.h"
#include "widgets/controls/keyboard_focus_ring.h"
#include "widgets/controls/text_field.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/environment/ui_environment.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(KeyboardFocusRingTest, FramesWhatTheKeyboardFocusesUntilTheMouseTakesOver) {
    test::ThemedWindow window;
    QWidget& root = *window.root;
    root.resize(300, 120);
    auto* field = new AutomationTextField(AutomationTextField::Configuration{}, &root);
    field->setGeometry(20, 20, 160, 31);
    auto* toggle = new ToggleSwitch(ToggleSwitchMetrics::ControlSize::small, &root);
    toggle->setGeometry(200, 26, 32, 18);
    KeyboardFocusRing focusRing;
    root.show();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));

    // A click into the field: its own focused look, no ring.
    QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_EQ(focusRing.target(), nullptr);

    // Tab: the switch, ringed just outside its edge with its capsule's radius.
    QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
    ASSERT_TRUE(toggle->hasFocus());
    ASSERT_EQ(focusRing.target(), toggle);
    KeyboardFocusRingView* ring = focusRing.ring();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->geometry(), toggle->geometry().adjusted(-3, -3, 3, 3));
    EXPECT_EQ(ring->radius(), 9);
    // It is drawn in the theme's highlight, over the control's siblings.
    const QImage drawn = root.grab().toImage();
    const QColor highlight = appPaletteOf(&root).activeForeground;
    const QColor edge = drawn.pixelColor(ring->geometry().center().x(), ring->geometry().top() + 1);
    EXPECT_LT(std::abs(edge.hue() - highlight.hue()), 12) << edge.name().toStdString();

    // Tab on: the text field as a whole, not its line edit.
    QTest::keyClick(toggle, Qt::Key_Tab);
    ASSERT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_EQ(focusRing.target(), field);
    EXPECT_EQ(focusRing.ring()->geometry(), field->geometry().adjusted(-3, -3, 3, 3));

    // It follows the control, and goes when the control hides or the mouse is pressed.
    field->move(30, 40);
    EXPECT_EQ(focusRing.ring()->geometry(), field->geometry().adjusted(-3, -3, 3, 3));
    QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
    ASSERT_EQ(focusRing.target(), toggle);
    QTest::mouseClick(&root, Qt::LeftButton, {}, QPoint(5, 100));
    EXPECT_EQ(focusRing.target(), nullptr);
    EXPECT_FALSE(ring->isVisible());
    QTest::keyClick(toggle, Qt::Key_Tab);
    ASSERT_EQ(focusRing.target(), field);
    // Hidden, the field leaves no ring behind (Qt passes the focus on, and the ring with it).
    field->hide();
    EXPECT_NE(focusRing.target(), field);
    EXPECT_TRUE(!focusRing.target() || focusRing.target()->isVisible());
}

} // namespace
} // namespace mivo
