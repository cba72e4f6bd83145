#include "platform/sim/simulated_clock.h"
#include "themed_window.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_link_button.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::ThemedWindow;

struct AppToastViewTest : ::testing::Test {
    SimulatedClock clock;
    ThemedWindow window;

    AppToastView* show(AppToastConfiguration configuration, int width = 0) {
        auto* toast = new AppToastView(clock, std::move(configuration), window.root.get());
        toast->resize(width > 0 ? width : toast->sizeHint().width(), toast->sizeHint().height());
        window.root->resize(600, 200);
        window.root->show();
        QApplication::processEvents();
        return toast;
    }
};

TEST_F(AppToastViewTest, ShowsOnlyWhatIsComplete) {
    AppToastConfiguration bare;
    bare.message = "Saved";
    AppToastView* plain = show(bare);
    EXPECT_FALSE(plain->actionLink());
    EXPECT_FALSE(plain->closeButton());
    EXPECT_FALSE(plain->countdown());
    EXPECT_EQ(plain->displayedMessage(), "Saved");
    // Never narrower than 280.
    EXPECT_GE(plain->sizeHint().width(), 280);
    EXPECT_EQ(plain->minimumWidth(), 280);

    AppToastConfiguration incomplete = bare;
    incomplete.actionTitle = "Undo";
    incomplete.isClosable = true;
    AppToastView* half = show(incomplete);
    EXPECT_FALSE(half->actionLink());
    EXPECT_FALSE(half->closeButton());

    int undone = 0;
    int closed = 0;
    AppToastConfiguration full = incomplete;
    full.action = [&] {
        ++undone;
    };
    full.onClose = [&] {
        ++closed;
    };
    full.duration = 4;
    AppToastView* complete = show(full);
    ASSERT_TRUE(complete->actionLink());
    ASSERT_TRUE(complete->closeButton());
    ASSERT_TRUE(complete->countdown());
    EXPECT_EQ(complete->actionLink()->configuration().title, "Undo");
    QTest::mouseClick(complete->actionLink(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(complete->closeButton(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(AppToastViewTest, LongMessageStaysOnOneLine) {
    AppToastConfiguration configuration;
    configuration.message =
        QString("A rule could not run because its trigger is no longer available ").repeated(3);
    AppToastView* toast = show(configuration, 300);
    EXPECT_EQ(toast->height(), toast->sizeHint().height());
    EXPECT_TRUE(toast->displayedMessage().endsWith(QChar(0x2026)));
}

TEST_F(AppToastViewTest, CountdownRunsOnTheClockAndRestartsForANewToast) {
    AppToastConfiguration configuration;
    configuration.message = "Rule deleted";
    configuration.duration = 4;
    AppToastView* toast = show(configuration, 300);
    ASSERT_TRUE(toast->countdown());
    EXPECT_DOUBLE_EQ(toast->countdown()->progress(), 1);
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(toast->countdown()->progress(), 0.75);

    // The same toast with a new message keeps counting.
    AppToastConfiguration changed = configuration;
    changed.message = "Rule deleted again";
    toast->setConfiguration(changed);
    EXPECT_DOUBLE_EQ(toast->countdown()->progress(), 0.75);
    clock.advance(5s);
    EXPECT_DOUBLE_EQ(toast->countdown()->progress(), 0);
    // Empty, it stops repainting and the toast stays until its host removes it.
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
    EXPECT_TRUE(toast->isVisible());

    AppToastConfiguration next;
    next.message = "Another";
    next.duration = 2;
    toast->setConfiguration(next);
    EXPECT_DOUBLE_EQ(toast->countdown()->progress(), 1);
    clock.advance(1s);
    EXPECT_DOUBLE_EQ(toast->countdown()->progress(), 0.5);

    // A bar restarts from full when its reset key changes, and only then.
    AppToastProgressBar* bar = toast->countdown();
    bar->setResetKey(next.id.toString(QUuid::WithoutBraces));
    EXPECT_DOUBLE_EQ(bar->progress(), 0.5);
    bar->setResetKey(QStringLiteral("other"));
    EXPECT_DOUBLE_EQ(bar->progress(), 1);
}

} // namespace
} // namespace mivo
