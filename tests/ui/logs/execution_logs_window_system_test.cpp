#include "platform/sim/memory_settings.h"
#include "support/task_helpers.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/logs/execution_log_reader.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/logs/execution_logs_view_fixture.h"
#include "ui/logs/execution_logs_window.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace mivo {
namespace {

using test::EmptyLogReader;

/// The frame the window manager drew around `window`, in root coordinates, as the X server has
/// it: the client's position and the frame extents the manager announced. None until the
/// manager has announced them.
std::optional<QRect> managedFrame(const QWidget& window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto id = xcb_window_t(window.winId());
    std::optional<QRect> frame;
    const char name[] = "_NET_FRAME_EXTENTS";
    auto* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name), nullptr);
    auto* extents =
        atom
            ? xcb_get_property_reply(connection,
                                     xcb_get_property(connection, 0, id, atom->atom, XCB_ATOM_CARDINAL, 0, 4),
                                     nullptr)
            : nullptr;
    auto* position = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents) == 16 && position &&
        geometry) {
        const auto* edges = static_cast<const quint32*>(xcb_get_property_value(extents));
        // left, right, top, bottom
        frame =
            QRect(position->dst_x - int(edges[0]), position->dst_y - int(edges[2]),
                  geometry->width + int(edges[0] + edges[1]), geometry->height + int(edges[2] + edges[3]));
    }
    std::free(geometry);
    std::free(position);
    std::free(extents);
    std::free(atom);
    xcb_disconnect(connection);
    return frame;
}

// The log window opens over the main window, where the manager finds no free place of its
// size (openbox then puts it in a corner, its bottom on the screen's edge): the window comes up
// whole, in the middle of the screen's free area.
TEST(ExecutionLogsWindowSystemTest, TheFirstFrameFitsInsideTheScreen) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "needs an X display (the test command provides one)";
    }
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Mivo"));
    mainWindow.resize(1100, 720);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow, test::kWindowManagerBound));

    AppWindowLifecycleCoordinator lifecycle{[](ActivationPolicy) {
    }};
    ExecutionLogWindowCoordinator coordinator{lifecycle};
    MemorySettings settings;
    EmptyLogReader reader;
    test::ExecutionLogsViewFixture services{reader};
    std::unique_ptr<ExecutionLogsWindow> window;
    coordinator.setOpenWindow([&] {
        window = std::make_unique<ExecutionLogsWindow>(coordinator, nullptr, settings, services.services());
        window->show();
    });
    coordinator.open();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test::kWindowManagerBound));
    std::optional<QRect> frame;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (frame = managedFrame(*window)).has_value(); }, 5000));
    const QRect available = mainWindow.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(*frame))
        << "frame " << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height()
        << " outside " << available.width() << "x" << available.height();
    // Placed by the application, not wherever the manager found room: in the middle, whatever
    // the frame the manager drew.
    EXPECT_LE(std::abs(frame->center().x() - available.center().x()), 20) << frame->x();
    EXPECT_LE(std::abs(frame->center().y() - available.center().y()), 40) << frame->y();
    EXPECT_GE(window->width(), 680);
    EXPECT_GE(window->height(), 460);
}

} // namespace
} // namespace mivo
