#include "app/main_window.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;

// A crash or a kill gives the window no hide and no destructor: its place must already be in
// the user defaults by then.
TEST(MainWindowGeometryTest, AMoveAndAResizeAreStoredOnceTheWindowRestsAndAFreshWindowTakesThem) {
    MemorySettings settings;
    SimulatedClock clock;
    MainWindow window(settings, clock);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    // The first placement, the window manager's, is stored like any other.
    clock.advance(MainWindow::kGeometryStoreDelay);
    int stores = 0;
    QObject::connect(&settings, &Settings::changed, &window, [&](const QString& key) {
        if (key == MainWindow::kGeometryKey) {
            ++stores;
        }
    });

    window.move(140, 90);
    QCoreApplication::processEvents();
    clock.advance(MainWindow::kGeometryStoreDelay / 2);
    window.resize(560, 420);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.geometry().size(), QSize(560, 420));
    clock.advance(MainWindow::kGeometryStoreDelay - 1ms);
    EXPECT_EQ(stores, 0) << "stored while the window still moves";
    clock.advance(1ms);
    EXPECT_EQ(stores, 1) << "a move and a resize in one go store once";
    clock.advance(10 * MainWindow::kGeometryStoreDelay);
    EXPECT_EQ(stores, 1);

    // The window is still up, as a killed process leaves it: a new one comes back where it was.
    const QRect left = window.geometry();
    MainWindow fresh(settings, clock);
    EXPECT_EQ(fresh.geometry(), left);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    EXPECT_EQ(fresh.geometry(), left);
}

} // namespace
} // namespace mivo
