#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/floating_context_menu_item.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/theme/app_palette.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

TEST(AppToastConfigurationTest, WhatShowsAndEquality) {
    AppToastConfiguration plain;
    plain.message = "Rule saved";
    EXPECT_FALSE(plain.showsActionLink());
    EXPECT_FALSE(plain.showsCloseButton());
    EXPECT_FALSE(plain.showsCountdown());

    AppToastConfiguration half = plain;
    half.actionTitle = "Undo";
    half.isClosable = true;
    EXPECT_FALSE(half.showsActionLink());
    EXPECT_FALSE(half.showsCloseButton());
    half.actionTitle.reset();
    half.action = [] {
    };
    EXPECT_FALSE(half.showsActionLink());

    // Callbacks take no part in equality; every other field does.
    AppToastConfiguration a = plain;
    AppToastConfiguration b = plain;
    b.action = [] {
    };
    b.onClose = [] {
    };
    EXPECT_EQ(a, b);
    b.duration = 4;
    EXPECT_NE(a, b);
    AppToastConfiguration other;
    other.message = plain.message;
    EXPECT_NE(other, plain);
}

TEST(AppToastProgressBarFillTest, TrackFillAndTime) {
    AppToastProgressBarFill fill;
    fill.duration = 4;
    fill.horizontalInset = 12;
    EXPECT_EQ(fill.trackWidth(300), 276);
    EXPECT_EQ(fill.fillRect(300, 0.5), QRectF(12, 0, 138, 1));
    EXPECT_EQ(fill.fillRect(300, 7), QRectF(12, 0, 276, 1));
    // An inset of more than half the width draws nothing rather than a negative width.
    EXPECT_EQ(fill.trackWidth(20), 0);
    EXPECT_TRUE(fill.fillRect(20, 1).isEmpty());

    EXPECT_DOUBLE_EQ(fill.progress(0s), 1);
    EXPECT_DOUBLE_EQ(fill.progress(1s), 0.75);
    EXPECT_DOUBLE_EQ(fill.progress(9s), 0);
    fill.duration.reset();
    EXPECT_DOUBLE_EQ(fill.progress(9s), 1);

    EXPECT_EQ(fill.color(AppPalette::light()), AppPalette::light().buttons.primaryHoverBackground);
    fill.foregroundColor = QColor(Qt::red);
    EXPECT_EQ(fill.color(AppPalette::light()), QColor(Qt::red));
}

TEST(FloatingContextMenuRowLayoutTest, InformationalRows) {
    // One line without a maximum width: the label plus 25, at least 22 high.
    auto line = FloatingContextMenuRowLayout::informational({80, 13}, std::nullopt);
    EXPECT_EQ(line.container, QSizeF(105, 22));
    EXPECT_EQ(line.label, QRectF(12.5, 4.5, 80, 13));
    // Wrapped within 175 in a row exactly 200 wide, its height the text's raised to a point.
    EXPECT_EQ(FloatingContextMenuRowLayout::informationalWrapWidth(200), 175);
    auto wrapped = FloatingContextMenuRowLayout::informational({160, 40.2}, 200);
    EXPECT_EQ(wrapped.container, QSizeF(200, 43));
    EXPECT_EQ(wrapped.label, QRectF(12.5, 1, 175, 41));
}

TEST(FloatingContextMenuRowLayoutTest, UnavailableAndLinkRows) {
    auto row = FloatingContextMenuRowLayout::unavailable({60, 14}, std::nullopt, true, true);
    EXPECT_EQ(row.container, QSizeF(110.5, 22));
    EXPECT_EQ(row.checkMark, QRectF(4.5, 5, 12, 12));
    EXPECT_EQ(row.symbol, QRectF(21.5, 4, 14, 14));
    EXPECT_EQ(row.label, QRectF(40.5, 4, 60, 14));
    auto narrow = FloatingContextMenuRowLayout::unavailable({60, 14}, 30, false, false);
    EXPECT_EQ(narrow.label.width(), 0);
    EXPECT_FALSE(narrow.checkMark);
    EXPECT_FALSE(narrow.symbol);
    EXPECT_EQ(FloatingContextMenuRowLayout::link(200).label, QRectF(12.5, 0, 187.5, 22));
}

TEST(FloatingContextMenuItemTest, SharedSeparatorIsOneItem) {
    const auto& separator = FloatingContextMenuItem::sharedSeparator();
    EXPECT_EQ(&separator, &FloatingContextMenuItem::sharedSeparator());
    EXPECT_EQ(separator.role, FloatingContextMenuItem::Role::separator);
    EXPECT_FALSE(separator.isEnabled);
    EXPECT_TRUE(separator.title.isEmpty());
}

TEST(NativeMenuHoverTrackerTest, TrailingRegion) {
    const QSizeF bounds(100, 20);
    struct Case {
        qreal width;
        qreal x;
        bool hovering;
    };
    const Case cases[] = {
        {21, 78, false},  {21, 79, true},    {500, 0, true},  {500, 99.5, true},
        {0, 99.9, false}, {-5, 99.9, false}, {0, 100, false}, {100, 100, false},
    };
    for (const Case& c : cases) {
        NativeMenuHoverTracker tracker;
        tracker.setHoverRegion(NativeMenuButtonHoverRegion::trailing(c.width));
        tracker.pointerMoved({c.x, 10}, bounds);
        EXPECT_EQ(tracker.isHoveringRegion(), c.hovering) << c.width << " " << c.x;
    }
}

TEST(NativeMenuHoverTrackerTest, ReportsOnlyChanges) {
    const QSizeF bounds(100, 20);
    NativeMenuHoverTracker tracker;
    EXPECT_EQ(tracker.setHoverRegion(NativeMenuButtonHoverRegion::entireControl()), std::nullopt);
    EXPECT_EQ(tracker.pointerMoved({5, 5}, bounds), true);
    EXPECT_EQ(tracker.pointerMoved({6, 5}, bounds), std::nullopt);
    EXPECT_EQ(tracker.pointerExited(), false);
    EXPECT_EQ(tracker.pointerExited(), std::nullopt);
    EXPECT_EQ(tracker.pointerMoved({5, 5}, bounds), true);
    // Switching to none while hovered clears the state once.
    EXPECT_EQ(tracker.setHoverRegion(NativeMenuButtonHoverRegion::none()), false);
    EXPECT_EQ(tracker.pointerMoved({5, 5}, bounds), std::nullopt);
    EXPECT_FALSE(tracker.isHoveringRegion());
}

TEST(NativeMenuLocationTest, ByAnchor) {
    const QSizeF bounds(120, 24);
    EXPECT_EQ(nativeMenuLocation(NativeMenuPresentationAnchor::controlLeading, QPointF(50, 10), bounds),
              QPointF(0, 0));
    EXPECT_EQ(nativeMenuLocation(NativeMenuPresentationAnchor::cursor, QPointF(50, 10), bounds),
              QPointF(50, 10));
    EXPECT_EQ(nativeMenuLocation(NativeMenuPresentationAnchor::cursor, std::nullopt, bounds), QPointF(60, 0));
}

} // namespace
} // namespace mivo
