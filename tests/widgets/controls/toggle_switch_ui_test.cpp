#include "themed_window.h"
#include "widgets/controls/toggle_switch.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(ToggleSwitchTest, AClickAsksForTheOtherValueAndLeavesTheShownOneToTheOwner) {
    test::ThemedWindow window;
    auto* toggle = new ToggleSwitch(ToggleSwitchMetrics::ControlSize::regular, window.root.get());
    window.root->show();
    QList<bool> asked;
    QObject::connect(toggle, &ToggleSwitch::toggled, [&](bool on) { asked << on; });

    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    EXPECT_EQ(asked, QList<bool>{true});
    EXPECT_FALSE(toggle->isOn());

    toggle->setOn(true);
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_EQ(asked, (QList<bool>{true, false}));

    toggle->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(toggle->sizeHint(), QSize(38, 22));
}

TEST(ToggleSwitchTest, KnobSitsAtTheLeadingEndOffAndTheTrailingEndOn) {
    const QRectF track(QPointF(0, 0),
                       ToggleSwitchMetrics::trackSize(ToggleSwitchMetrics::ControlSize::small));
    EXPECT_EQ(track.size(), QSizeF(32, 18));
    EXPECT_EQ(ToggleSwitchMetrics::knobRect(track, 0), QRectF(2, 2, 14, 14));
    EXPECT_EQ(ToggleSwitchMetrics::knobRect(track, 1), QRectF(16, 2, 14, 14));
}

} // namespace
} // namespace mivo
