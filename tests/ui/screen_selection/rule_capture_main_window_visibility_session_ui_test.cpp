#include "ui/screen_selection/rule_capture_main_window_visibility_session.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <memory>

namespace mivo {
namespace {

/// Counts how often a widget is shown.
class ShowCounter final : public QObject {
public:
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
        }
        return false;
    }
};

class RuleCaptureMainWindowVisibilitySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        mainWindow = std::make_unique<QWidget>();
        logWindow = std::make_unique<QWidget>();
        mainWindow->installEventFilter(&mainShows);
        logWindow->installEventFilter(&logShows);
        mainWindow->show();
        logWindow->show();
        mainWindow->activateWindow();
        test::runQueuedCalls();
        ASSERT_EQ(QApplication::activeWindow(), mainWindow.get());
        mainShows.shows = logShows.shows = 0;
    }
    void TearDown() override { test::runQueuedCalls(); }

    ShowCounter mainShows;
    ShowCounter logShows;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<QWidget> logWindow;
};

TEST_F(RuleCaptureMainWindowVisibilitySessionTest, HidesTheWindowsAndBringsThemBackWithTheActiveOneOnce) {
    const auto session = RuleCaptureMainWindowVisibilitySession::begin();
    EXPECT_FALSE(mainWindow->isVisible());
    EXPECT_FALSE(logWindow->isVisible());
    EXPECT_EQ(session->hiddenWindows(), (QList<QPointer<QWidget>>{mainWindow.get(), logWindow.get()}));

    session->restore();
    session->restore();
    test::runQueuedCalls();
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_TRUE(logWindow->isVisible());
    EXPECT_EQ(mainShows.shows, 1);
    EXPECT_EQ(logShows.shows, 1);
    EXPECT_EQ(QApplication::activeWindow(), mainWindow.get());
}

TEST_F(RuleCaptureMainWindowVisibilitySessionTest, LeavesMinimisedToolAndHiddenWindowsAlone) {
    QWidget minimised;
    minimised.showMinimized();
    QWidget tool(nullptr, Qt::Tool);
    tool.show();
    QWidget neverShown;
    test::runQueuedCalls();

    const auto session = RuleCaptureMainWindowVisibilitySession::begin();
    EXPECT_TRUE(minimised.isMinimized());
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(session->hiddenWindows().size(), 2);
    session->restore();
    EXPECT_TRUE(minimised.isMinimized());
    EXPECT_FALSE(neverShown.isVisible());
}

TEST_F(RuleCaptureMainWindowVisibilitySessionTest, AWindowReleasedMeanwhileIsSkipped) {
    const auto session = RuleCaptureMainWindowVisibilitySession::begin();
    mainWindow.reset();
    session->restore();
    test::runQueuedCalls();
    EXPECT_TRUE(logWindow->isVisible());
    EXPECT_EQ(logShows.shows, 1);
}

} // namespace
} // namespace mivo
