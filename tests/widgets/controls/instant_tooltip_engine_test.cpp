#include "platform/sim/simulated_clock.h"
#include "widgets/controls/instant_tooltip.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

/// A pretend desktop: one pointer, anchors as rectangles, the bubble where it was presented.
struct Desktop {
    QPointF pointer{0, 0};
    bool buttonDown = false;
    QRectF workArea{0, 0, 1000, 800};
};

struct FakeAnchor {
    Desktop& desktop;
    SimulatedClock& clock;
    QRectF rect;
    std::optional<QRectF> bubble;
    int presented = 0;
    std::optional<QPointF> origin;
    std::unique_ptr<InstantTooltipController> controller;

    FakeAnchor(Desktop& d, SimulatedClock& c, QRectF r, InstantTooltipConfiguration configuration = {})
        : desktop(d)
        , clock(c)
        , rect(r) {
        InstantTooltipController::Host host;
        host.pointer = [this] {
            return desktop.pointer;
        };
        host.primaryButtonDown = [this] {
            return desktop.buttonDown;
        };
        host.anchorRect = [this] {
            return std::optional<QRectF>(rect);
        };
        host.anchorVisible = [] {
            return true;
        };
        host.workArea = [this] {
            return std::optional<QRectF>(desktop.workArea);
        };
        host.bubbleRect = [this] {
            return bubble;
        };
        host.measure = [](const InstantTooltipContent&) {
            return InstantTooltipLayout::forTextSize({80, 23});
        };
        host.present = [this](const InstantTooltipContent&, const InstantTooltipLayout& layout,
                              InstantTooltipResolvedPlacement, QPointF at) {
            origin = at;
            bubble = QRectF(at + QPointF(40, 40), layout.bubbleSize);
        };
        host.dismiss = [this] {
            bubble.reset();
        };
        host.setBubbleTakesMouse = [](bool) {
        };
        controller = std::make_unique<InstantTooltipController>(clock, host);
        if (configuration.content.text.isEmpty()) {
            configuration.content.text = QStringLiteral("Help");
        }
        configuration.onPresented = [this] {
            ++presented;
        };
        controller->configure(configuration, true);
    }

    /// The pointer moves to `point` with the events the window system would send this anchor.
    void moveTo(QPointF point) {
        const bool wasInside = rect.contains(desktop.pointer);
        desktop.pointer = point;
        const bool inside = rect.contains(point);
        if (inside && !wasInside) {
            controller->pointerEntered();
        } else if (inside) {
            controller->pointerMoved();
        } else if (wasInside) {
            controller->pointerExited();
        }
    }
};

struct InstantTooltipTest : ::testing::Test {
    SimulatedClock clock;
    Desktop desktop;
};

TEST_F(InstantTooltipTest, OpensAtOnceSixPointsAboveTheControl) {
    FakeAnchor anchor(desktop, clock, {450, 400, 100, 20});
    anchor.moveTo({460, 410});
    ASSERT_TRUE(anchor.controller->isTooltipVisible());
    EXPECT_EQ(anchor.bubble->bottom(), 394);
    EXPECT_EQ(anchor.bubble->center().x(), 500);
    EXPECT_EQ(anchor.presented, 1);
    anchor.moveTo({470, 410});
    EXPECT_EQ(anchor.presented, 1);
}

TEST_F(InstantTooltipTest, AControlAppearingUnderARestingPointerWaitsForAMove) {
    desktop.pointer = {460, 410};
    FakeAnchor anchor(desktop, clock, {450, 400, 100, 20});
    anchor.controller->attachedToWindow();
    anchor.controller->pointerEntered();
    clock.advance(1s);
    EXPECT_FALSE(anchor.controller->isTooltipVisible());
    anchor.moveTo({461, 410});
    EXPECT_TRUE(anchor.controller->isTooltipVisible());
}

TEST_F(InstantTooltipTest, LeavingControlAndBubbleClosesItAfterTheGrace) {
    FakeAnchor anchor(desktop, clock, {450, 400, 100, 20});
    anchor.moveTo({460, 410});
    // Into the bubble through the gap: it stays.
    anchor.moveTo({500, 392});
    clock.advance(100ms);
    desktop.pointer = anchor.bubble->center();
    clock.advance(500ms);
    EXPECT_TRUE(anchor.controller->isTooltipVisible());

    // Out of both, with no exit event: the 0.05 s check notices, the close follows 0.18 s later.
    desktop.pointer = {10, 10};
    clock.advance(170ms);
    EXPECT_TRUE(anchor.controller->isTooltipVisible());
    clock.advance(60ms);
    EXPECT_FALSE(anchor.controller->isTooltipVisible());
}

TEST_F(InstantTooltipTest, AHeldButtonKeepsItOpenUntilReleased) {
    FakeAnchor anchor(desktop, clock, {450, 400, 100, 20});
    anchor.moveTo({460, 410});
    desktop.buttonDown = true;
    anchor.moveTo({10, 10});
    clock.advance(1s);
    EXPECT_TRUE(anchor.controller->isTooltipVisible());
    desktop.buttonDown = false;
    clock.advance(230ms);
    EXPECT_FALSE(anchor.controller->isTooltipVisible());
}

TEST_F(InstantTooltipTest, OnlyOneTooltipAtATime) {
    FakeAnchor a(desktop, clock, {100, 400, 100, 20});
    FakeAnchor b(desktop, clock, {600, 400, 100, 20});
    a.moveTo({110, 410});
    ASSERT_TRUE(a.controller->isTooltipVisible());
    desktop.pointer = {610, 410};
    b.controller->pointerEntered();
    EXPECT_TRUE(b.controller->isTooltipVisible());
    EXPECT_FALSE(a.controller->isTooltipVisible());
    EXPECT_EQ(InstantTooltipController::activeAnchor(), b.controller.get());
    // A's own pointer test no longer sees the pointer; its later show counts anew.
    a.moveTo({120, 410});
    EXPECT_EQ(a.presented, 2);
}

TEST_F(InstantTooltipTest, ActivationFramesAndTheSwitchDecideWhereItOpens) {
    InstantTooltipConfiguration configuration;
    configuration.content.text = QStringLiteral("Help");
    configuration.activationFrames = QList<QRectF>{QRectF(0, 0, 20, 20)};
    FakeAnchor anchor(desktop, clock, {450, 400, 100, 20}, configuration);
    anchor.moveTo({480, 410});
    EXPECT_FALSE(anchor.controller->isTooltipVisible());
    anchor.moveTo({455, 410});
    EXPECT_TRUE(anchor.controller->isTooltipVisible());
    // Placed by the frame, not by the whole anchor.
    EXPECT_EQ(anchor.bubble->center().x(), 460);
    EXPECT_EQ(anchor.bubble->bottom(), 394);
    // Outside the frames but inside the control: closed at once.
    anchor.moveTo({490, 410});
    EXPECT_FALSE(anchor.controller->isTooltipVisible());

    configuration.activationFrames = QList<QRectF>{};
    anchor.controller->configure(configuration, true);
    anchor.moveTo({455, 411});
    EXPECT_FALSE(anchor.controller->isTooltipVisible());

    // Switched off for the subtree: closed; on again, it needs a new movement.
    configuration.activationFrames.reset();
    anchor.controller->configure(configuration, true);
    anchor.moveTo({456, 411});
    ASSERT_TRUE(anchor.controller->isTooltipVisible());
    anchor.controller->configure(configuration, false);
    EXPECT_FALSE(anchor.controller->isTooltipVisible());
    anchor.controller->configure(configuration, true);
    anchor.controller->pointerMoved();
    EXPECT_FALSE(anchor.controller->isTooltipVisible());
    anchor.moveTo({457, 411});
    EXPECT_TRUE(anchor.controller->isTooltipVisible());
}

TEST_F(InstantTooltipTest, NothingToShowOpensNothing) {
    InstantTooltipConfiguration configuration;
    FakeAnchor anchor(desktop, clock, {450, 400, 100, 20}, configuration);
    configuration.content = {};
    anchor.controller->configure(configuration, true);
    anchor.moveTo({460, 410});
    EXPECT_FALSE(anchor.controller->isTooltipVisible());
    configuration.content.title = QString();
    anchor.controller->configure(configuration, true);
    anchor.moveTo({461, 410});
    EXPECT_TRUE(anchor.controller->isTooltipVisible());
}

} // namespace
} // namespace mivo
