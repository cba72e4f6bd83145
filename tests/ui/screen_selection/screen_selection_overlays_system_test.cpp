#include "platform/keyboard_holder.h"
#include "platform/linux/randr_screens.h"
#include "platform/linux/x11_keyboard_grab.h"
#include "platform/linux/xcb_screen_capture.h"
#include "platform/rule_coded_error.h"
#include "support/task_helpers.h"
#include "ui/screen_selection/overlay_screen_point_selection_controller.h"
#include "ui/screen_selection/overlay_screen_region_capture_controller.h"
#include "widgets/widget_screenshots.h"

#include <QApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::xdotool;

bool xrandr(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

std::string text(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

void pause(std::chrono::milliseconds time) {
    test::detail::spinUntil([] { return false; }, time);
}

/// The real display under Xvfb and openbox split into LEFT and RIGHT, the real capture and
/// keyboard grab, another client that tries to take the keyboard, and the program's main and
/// log windows with the main one active.
class ScreenSelectionOverlaysSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("LEFT"),
                            QStringLiteral("800/211x1000/264+0+0"), QStringLiteral("screen")}));
        ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"),
                            QStringLiteral("800/211x1000/264+800+0"), QStringLiteral("none")}));
    }
    static void TearDownTestSuite() {
        xrandr({QStringLiteral("--delmonitor"), QStringLiteral("RIGHT")});
        xrandr({QStringLiteral("--delmonitor"), QStringLiteral("LEFT")});
    }

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_TRUE(test::spinFor([&] { return screens.screens() && screens.screens()->size() == 2; }));
        ASSERT_TRUE(holder.isStarted());
        // A bright window where the drags go: hidden before the screens are captured, it must
        // not be in the pictures.
        mainWindow.setWindowTitle(QStringLiteral("Main"));
        mainWindow.setAutoFillBackground(true);
        QPalette palette = mainWindow.palette();
        palette.setColor(QPalette::Window, Qt::red);
        mainWindow.setPalette(palette);
        mainWindow.setGeometry(850, 60, 400, 300);
        logWindow.setWindowTitle(QStringLiteral("Log"));
        logWindow.setGeometry(100, 100, 300, 200);
        logWindow.show();
        mainWindow.show();
        mainWindow.activateWindow();
        ASSERT_TRUE(test::spinFor([&] { return mainWindow.isActiveWindow(); }));
    }

    /// Waits until the running selection shows its overlays on the display.
    template <typename Controller> bool overlaysShown(Controller& controller) {
        const bool shown = test::spinFor([&] {
            ScreenSelectionSession* session = controller.runningSession();
            return session && session->overlays().size() == 2 && session->overlays().first()->isVisible() &&
                   session->overlays().last()->isVisible();
        });
        // Mapped and holding the keyboard once the server has the requests.
        pause(300ms);
        return shown;
    }

    bool keyboardIsFree() {
        if (holder.grabOnceFree() != QStringLiteral("granted")) {
            return false;
        }
        holder.release();
        return true;
    }

    void expectBackToNormal() {
        EXPECT_TRUE(test::spinFor([&] { return mainWindow.isVisible() && logWindow.isVisible(); }));
        EXPECT_TRUE(test::spinFor([&] { return mainWindow.isActiveWindow(); }))
            << "the main window is active again";
        EXPECT_TRUE(keyboardIsFree()) << "the keyboard is given back";
    }

    static void pointerTo(int x, int y) {
        xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
        pause(100ms);
    }
    static void button(const char* action) {
        xdotool({QString::fromLatin1(action), QStringLiteral("1")});
        pause(100ms);
    }

    RandrScreens screens;
    XcbScreenCapture capture;
    X11KeyboardGrab grab;
    ScreenSelectionServices services{screens, capture, grab};
    test::KeyboardHolder holder{QStringLiteral(MIVO_KEYBOARD_HOLDER)};
    QWidget mainWindow;
    QWidget logWindow;
};

TEST_F(ScreenSelectionOverlaysSystemTest, DragOnRightGivesItsIdLocalRectangleAndPictureWithoutOurWindows) {
    OverlayScreenRegionCaptureController controller(services);
    test::TaskProbe probe(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
    ASSERT_TRUE(overlaysShown(controller));
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_FALSE(logWindow.isVisible());
    EXPECT_TRUE(controller.runningSession()->holdsKeyboard());
    EXPECT_EQ(holder.grab(), QStringLiteral("refused")) << "the overlay holds the keyboard";
    const QList<ScreenSelectionOverlay*> overlays = controller.runningSession()->overlays();
    EXPECT_EQ(overlays.last()->geometry(), QRect(800, 0, 800, 1000));

    pointerTo(900, 100);
    button("mousedown");
    pointerTo(960, 130);
    pointerTo(1000, 150);
    test::saveWidgetScreenshot(*overlays.first(), QStringLiteral("screen_region_capture_left"));
    test::saveWidgetScreenshot(*overlays.last(), QStringLiteral("screen_region_capture_right"));
    button("mouseup");
    ASSERT_TRUE(test::spinFor([&] { return probe.done(); }));
    ASSERT_FALSE(probe.failed());
    const RuleScreenRegionSelection& selection = probe.value();
    EXPECT_EQ(selection.screenIdentifier, QStringLiteral("RIGHT"));
    EXPECT_EQ(QRectF(selection.x, selection.y, selection.width, selection.height), QRectF(100, 100, 100, 50));
    ASSERT_TRUE(selection.image);
    EXPECT_EQ(selection.image->size(), QSize(100, 50));
    EXPECT_NE(selection.image->pixelColor(50, 25), QColor(Qt::red)) << "our own window is not in the picture";
    expectBackToNormal();
}

TEST_F(ScreenSelectionOverlaysSystemTest, EscapeAClickAloneATinyDragAndANewCaptureEachEndOrKeepTheCapture) {
    OverlayScreenRegionCaptureController controller(services);
    {
        SCOPED_TRACE("a click alone leaves the overlay up; Esc then cancels");
        test::TaskProbe probe(controller.captureRegion(RuleScreenRegionCapturePurpose::ocr, {}));
        ASSERT_TRUE(overlaysShown(controller));
        pointerTo(300, 300);
        button("click");
        pause(200ms);
        EXPECT_FALSE(probe.done());
        // Keys reach the overlay through the grab whichever client has the focus.
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(test::spinFor([&] { return probe.done(); }));
        EXPECT_TRUE(probe.threw<CancellationError>());
        expectBackToNormal();
    }
    {
        SCOPED_TRACE("a drag under one point cancels");
        test::TaskProbe probe(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
        ASSERT_TRUE(overlaysShown(controller));
        pointerTo(300, 300);
        button("mousedown");
        pointerTo(300, 400);
        button("mouseup");
        ASSERT_TRUE(test::spinFor([&] { return probe.done(); }));
        EXPECT_TRUE(probe.threw<CancellationError>());
        expectBackToNormal();
    }
    {
        SCOPED_TRACE("a new capture cancels the running one");
        test::TaskProbe first(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
        ASSERT_TRUE(overlaysShown(controller));
        test::TaskProbe second(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
        ASSERT_TRUE(first.done());
        EXPECT_TRUE(first.threw<CancellationError>());
        ASSERT_TRUE(overlaysShown(controller));
        EXPECT_EQ(holder.grab(), QStringLiteral("refused")) << "the second capture holds the keyboard";
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(test::spinFor([&] { return second.done(); }));
        EXPECT_TRUE(second.threw<CancellationError>());
        expectBackToNormal();
    }
}

TEST_F(ScreenSelectionOverlaysSystemTest,
       PointOnRightGivesItsIdAndLocalPointAndASecondSelectionFailsTheFirst) {
    OverlayScreenPointSelectionController controller(services);
    test::TaskProbe first(controller.selectPoint({}));
    ASSERT_TRUE(overlaysShown(controller));
    test::TaskProbe second(controller.selectPoint({}));
    ASSERT_TRUE(first.done());
    EXPECT_TRUE(first.threw<CancellationError>());
    ASSERT_TRUE(overlaysShown(controller));
    EXPECT_FALSE(mainWindow.isVisible());
    pointerTo(1000, 300);
    ScreenSelectionOverlay& right = *controller.runningSession()->overlays().last();
    EXPECT_TRUE(test::spinFor([&] { return right.pointer() == QPointF(200, 300); }));
    test::saveWidgetScreenshot(right, QStringLiteral("screen_point_selection_right"));
    button("click");
    ASSERT_TRUE(test::spinFor([&] { return second.done(); }));
    ASSERT_FALSE(second.failed());
    EXPECT_EQ(second.value(), (RuleScreenPointSelection{QStringLiteral("RIGHT"), 200, 300}));
    expectBackToNormal();
}

TEST_F(ScreenSelectionOverlaysSystemTest, WindowsComeBackWhereTheyWereAfterEitherSelection) {
    // Placed by the window manager, then moved by someone else (as the user drags it): the
    // program never chose a position for it.
    QWidget moved;
    moved.setWindowTitle(QStringLiteral("Moved"));
    moved.resize(360, 240);
    moved.show();
    ASSERT_TRUE(test::spinFor([&] { return moved.frameGeometry() != moved.geometry(); }))
        << "the window manager framed it";
    const QPoint placed = moved.pos();
    xdotool({QStringLiteral("windowmove"), QString::number(moved.winId()), QStringLiteral("420"),
             QStringLiteral("330")});
    ASSERT_TRUE(test::spinFor([&] { return moved.pos() != placed; }));
    pause(200ms);
    mainWindow.activateWindow();
    ASSERT_TRUE(test::spinFor([&] { return mainWindow.isActiveWindow(); }));
    const QList<QWidget*> windows{&mainWindow, &logWindow, &moved};
    QList<QRect> frames;
    QList<QRect> clients;
    for (QWidget* window : windows) {
        frames.append(window->frameGeometry());
        clients.append(window->geometry());
    }
    const auto inPlace = [&] {
        for (qsizetype index = 0; index < windows.size(); ++index) {
            if (!windows[index]->isVisible() || windows[index]->frameGeometry() != frames[index] ||
                windows[index]->geometry() != clients[index]) {
                return false;
            }
        }
        return true;
    };
    const auto expectInPlace = [&] {
        // Where the window manager would re-place a window, it does so once it maps it.
        pause(300ms);
        EXPECT_TRUE(test::spinFor(inPlace));
        for (qsizetype index = 0; index < windows.size(); ++index) {
            const std::string title = windows[index]->windowTitle().toStdString();
            EXPECT_EQ(text(windows[index]->frameGeometry()), text(frames[index])) << title << " frame";
            EXPECT_EQ(text(windows[index]->geometry()), text(clients[index])) << title;
        }
    };
    {
        SCOPED_TRACE("after a point selection");
        OverlayScreenPointSelectionController controller(services);
        test::TaskProbe probe(controller.selectPoint({}));
        ASSERT_TRUE(overlaysShown(controller));
        EXPECT_FALSE(moved.isVisible());
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(test::spinFor([&] { return probe.done(); }));
        expectInPlace();
        expectBackToNormal();
    }
    {
        SCOPED_TRACE("after an area selection");
        OverlayScreenRegionCaptureController controller(services);
        test::TaskProbe probe(controller.captureRegion(RuleScreenRegionCapturePurpose::screenshot, {}));
        ASSERT_TRUE(overlaysShown(controller));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(test::spinFor([&] { return probe.done(); }));
        expectInPlace();
        expectBackToNormal();
    }
}

} // namespace
} // namespace mivo
