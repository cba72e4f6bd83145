#include "platform/compositing_manager.h"
#include "platform/rule_coded_error.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_screen_capture.h"
#include "platform/sim/simulated_screens.h"
#include "support/task_helpers.h"
#include "ui/screen_selection/overlay_screen_point_selection_controller.h"
#include "ui/screen_selection/overlay_screen_region_capture_controller.h"
#include "ui/ui_test_support.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::TaskProbe;

void sendMouse(QWidget& widget, QEvent::Type type, QPointF position, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget.mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void drag(QWidget& widget, QPointF from, QPointF to) {
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void pressEscape(QWidget& widget) {
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

/// Two screens side by side, a desktop picture that tells them apart, and the program's main and
/// log windows open with the main one active.
class ScreenSelectionOverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        screens.setScreens({{QStringLiteral("LEFT"), QRect(0, 0, 800, 600), true},
                            {QStringLiteral("RIGHT"), QRect(800, 0, 800, 600), false}});
        QImage desktop(1600, 600, QImage::Format_RGB32);
        desktop.fill(QColor(40, 90, 160));
        QPainter painter(&desktop);
        painter.fillRect(QRect(800, 0, 800, 600), QColor(200, 120, 40));
        painter.fillRect(QRect(810, 20, 100, 50), QColor(30, 160, 60));
        painter.end();
        capture.setDesktop(desktop);

        mainWindow.setWindowTitle(QStringLiteral("Main"));
        logWindow.setWindowTitle(QStringLiteral("Log"));
        logWindow.show();
        mainWindow.show();
        mainWindow.activateWindow();
        test::runQueuedCalls();
    }
    void TearDown() override { test::runQueuedCalls(); }

    ScreenSelectionOverlay& overlay(ScreenSelectionSession* session, int index) {
        return *session->overlays().at(index);
    }
    void expectBackToNormal() {
        test::runQueuedCalls();
        EXPECT_FALSE(keyboard.isHeld());
        EXPECT_TRUE(mainWindow.isVisible());
        EXPECT_TRUE(logWindow.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &mainWindow);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(qobject_cast<ScreenSelectionOverlay*>(widget) && widget->isVisible());
        }
    }

    SimulatedScreens screens;
    SimulatedScreenCapture capture;
    SimulatedKeyboardGrab keyboard;
    ScreenSelectionServices services{screens, capture, keyboard};
    QWidget mainWindow;
    QWidget logWindow;
};

TEST_F(ScreenSelectionOverlaysTest, DragOnTheSecondScreenGivesItsIdRectangleAndPicture) {
    OverlayScreenRegionCaptureController controller(services);
    TaskProbe probe(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
    ScreenSelectionSession* session = controller.runningSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->overlays().size(), 2);
    // One still picture per screen, taken while the program's windows were hidden.
    EXPECT_EQ(capture.requestedAreas(), (QList<QRect>{QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)}));
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_FALSE(logWindow.isVisible());
    EXPECT_EQ(keyboard.holder(), overlay(session, 0).windowHandle())
        << "the first screen's overlay holds the keys";
    EXPECT_EQ(overlay(session, 1).geometry(), QRect(800, 0, 800, 600));
    EXPECT_EQ(overlay(session, 0).texts().subtitle,
              QStringLiteral("A screenshot will be captured from this area · Press Esc to cancel"));

    ScreenSelectionOverlay& right = overlay(session, 1);
    sendMouse(right, QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton);
    sendMouse(right, QEvent::MouseMove, {109.6, 69.2}, Qt::LeftButton);
    EXPECT_EQ(right.selection(), QRect(10, 20, 100, 50));
    test::saveWidgetScreenshot(right, QStringLiteral("screen_region_capture_overlay"));
    sendMouse(right, QEvent::MouseButtonRelease, {109.6, 69.2}, Qt::NoButton);

    ASSERT_TRUE(probe.done());
    ASSERT_FALSE(probe.failed());
    const RuleScreenRegionSelection& selection = probe.value();
    EXPECT_EQ(selection.screenIdentifier, QStringLiteral("RIGHT"));
    EXPECT_EQ(QRectF(selection.x, selection.y, selection.width, selection.height), QRectF(10, 20, 100, 50));
    ASSERT_TRUE(selection.image);
    EXPECT_EQ(selection.image->size(), QSize(100, 50));
    EXPECT_EQ(selection.image->pixelColor(50, 25), QColor(30, 160, 60));
    EXPECT_EQ(controller.runningSession(), nullptr);
    expectBackToNormal();
}

TEST_F(ScreenSelectionOverlaysTest, EveryWayOutOfARegionCaptureCancelsAndRestores) {
    struct Case {
        const char* name;
        std::function<void(OverlayScreenRegionCaptureController&, CancellationSource&)> end;
    };
    const Case cases[] = {
        {"escape",
         [](auto& controller, auto&) {
             pressEscape(*controller.runningSession()->overlays().first());
         }},
        {"close button",
         [](auto& controller, auto&) {
             ScreenSelectionOverlay& first = *controller.runningSession()->overlays().first();
             sendMouse(first, QEvent::MouseButtonPress, first.closeButtonRect().center(), Qt::LeftButton);
         }},
        {"drag under one point",
         [](auto& controller, auto&) {
             drag(*controller.runningSession()->overlays().last(), {10, 10}, {10, 60});
         }},
        {"window closed",
         [](auto& controller, auto&) {
             controller.runningSession()->overlays().last()->close();
         }},
        {"cancelled",
         [](auto&, CancellationSource& source) {
             source.cancel();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayScreenRegionCaptureController controller(services);
        CancellationSource source;
        TaskProbe probe(controller.captureRegion(RuleScreenRegionCapturePurpose::ocr, source.token()));
        ASSERT_NE(controller.runningSession(), nullptr);
        EXPECT_TRUE(keyboard.isHeld());
        c.end(controller, source);
        ASSERT_TRUE(probe.done());
        EXPECT_TRUE(probe.threw<CancellationError>());
        expectBackToNormal();
    }
}

TEST_F(ScreenSelectionOverlaysTest, AClickAloneLeavesTheOverlayUpAndANewCaptureEndsTheRunningOne) {
    OverlayScreenRegionCaptureController controller(services);
    TaskProbe first(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
    ScreenSelectionOverlay& left = *controller.runningSession()->overlays().first();
    sendMouse(left, QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton);
    sendMouse(left, QEvent::MouseButtonRelease, {30, 30}, Qt::NoButton);
    EXPECT_FALSE(first.done());

    TaskProbe second(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
    ASSERT_TRUE(first.done());
    EXPECT_TRUE(first.threw<CancellationError>());
    ASSERT_FALSE(second.done());
    EXPECT_FALSE(mainWindow.isVisible()) << "the second capture hides the windows again";
    drag(*controller.runningSession()->overlays().first(), {5, 5}, {25, 15});
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.value().screenIdentifier, QStringLiteral("LEFT"));
    EXPECT_EQ(second.value().width, 20);
    expectBackToNormal();
}

TEST_F(ScreenSelectionOverlaysTest, FailedCapturesLeaveBlackScreensAndSelectionsWithoutImage) {
    capture.setFailure(ScreenCaptureError(QStringLiteral("X11"), 8, QStringLiteral("BadMatch")));
    OverlayScreenRegionCaptureController controller(services);
    TaskProbe probe(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
    ASSERT_NE(controller.runningSession(), nullptr);
    // A drag that starts near the top and ends above the screen reaches beyond it.
    drag(*controller.runningSession()->overlays().first(), {40, 30}, {90, -20});
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(QRectF(probe.value().x, probe.value().y, probe.value().width, probe.value().height),
              QRectF(40, -20, 50, 50));
    EXPECT_FALSE(probe.value().image);
}

TEST_F(ScreenSelectionOverlaysTest, ACancelledRequestShowsNothingAndNoScreensCancelAtOnce) {
    CancellationSource source;
    source.cancel();
    OverlayScreenRegionCaptureController controller(services);
    TaskProbe cancelled(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, source.token()));
    ASSERT_TRUE(cancelled.done());
    EXPECT_TRUE(cancelled.threw<CancellationError>());
    EXPECT_TRUE(capture.requestedAreas().isEmpty());

    screens.setScreens({});
    TaskProbe none(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
    ASSERT_TRUE(none.done());
    EXPECT_TRUE(none.threw<CancellationError>());
    expectBackToNormal();
}

TEST_F(ScreenSelectionOverlaysTest, PointClickGivesTheScreensIdAndWholePoints) {
    setCompositingManagerRunning(false);
    OverlayScreenPointSelectionController controller(services);
    TaskProbe probe(controller.selectPoint({}));
    ScreenSelectionSession* session = controller.runningSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->overlays().size(), 2);
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_EQ(capture.requestedAreas().size(), 2) << "without a compositor the overlays show still pictures";
    EXPECT_EQ(keyboard.holder(), overlay(session, 0).windowHandle());

    ScreenSelectionOverlay& right = overlay(session, 1);
    sendMouse(right, QEvent::MouseMove, {795, 590}, Qt::NoButton);
    EXPECT_EQ(right.pointer(), QPointF(795, 590));
    test::saveWidgetScreenshot(right, QStringLiteral("screen_point_selection_overlay"));
    sendMouse(right, QEvent::MouseButtonPress, {100.5, 200.5}, Qt::LeftButton);
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value(), (RuleScreenPointSelection{QStringLiteral("RIGHT"), 101, 201}));
    expectBackToNormal();
    setCompositingManagerRunning(std::nullopt);
}

TEST_F(ScreenSelectionOverlaysTest, ASecondPointSelectionFailsTheFirstAndEscapeCancels) {
    setCompositingManagerRunning(true);
    OverlayScreenPointSelectionController controller(services);
    TaskProbe first(controller.selectPoint({}));
    EXPECT_TRUE(capture.requestedAreas().isEmpty()) << "a compositor shows the live screens";
    TaskProbe second(controller.selectPoint({}));
    ASSERT_TRUE(first.done());
    EXPECT_TRUE(first.threw<CancellationError>());
    ASSERT_FALSE(second.done());
    ScreenSelectionOverlay& left = *controller.runningSession()->overlays().first();
    // The last column and row, never the width or height.
    sendMouse(left, QEvent::MouseButtonPress, {799.8, 599.6}, Qt::LeftButton);
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.value(), (RuleScreenPointSelection{QStringLiteral("LEFT"), 799, 599}));

    TaskProbe third(controller.selectPoint({}));
    pressEscape(*controller.runningSession()->overlays().first());
    ASSERT_TRUE(third.done());
    EXPECT_TRUE(third.threw<CancellationError>());
    expectBackToNormal();
    setCompositingManagerRunning(std::nullopt);
}

} // namespace
} // namespace mivo
