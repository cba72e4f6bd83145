#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/logs/execution_log_reader.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/logs/execution_logs_view.h"
#include "ui/logs/execution_logs_view_fixture.h"
#include "ui/logs/execution_logs_view_model.h"
#include "ui/logs/execution_logs_window.h"
#include "widgets/controls/text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::EmptyLogReader;

const QUuid kRunA = QUuid::fromString(QStringLiteral("{0A000000-1111-4111-8111-111111111111}"));
const QUuid kRunB = QUuid::fromString(QStringLiteral("{0B000000-1111-4111-8111-111111111111}"));

class ExecutionLogWindowCoordinatorTest : public ::testing::Test {
protected:
    ExecutionLogWindowCoordinatorTest() {
        coordinator.setOpenWindow([this] {
            ++openActions;
            showWindow();
        });
    }
    /// What the application's open-window action does: one window, made on first use.
    void showWindow() {
        if (!window) {
            window =
                std::make_unique<ExecutionLogsWindow>(coordinator, nullptr, settings, services.services());
        }
        window->show();
    }

    std::vector<ActivationPolicy> policies;
    AppWindowLifecycleCoordinator lifecycle{[this](ActivationPolicy policy) {
        policies.push_back(policy);
    }};
    ExecutionLogWindowCoordinator coordinator{lifecycle};
    MemorySettings settings;
    EmptyLogReader logReader;
    test::ExecutionLogsViewFixture services{logReader};
    std::unique_ptr<ExecutionLogsWindow> window;
    int openActions = 0;
};

TEST_F(ExecutionLogWindowCoordinatorTest, AWindowNobodyAskedForIsClosed) {
    showWindow();
    EXPECT_FALSE(coordinator.isOpen());
    EXPECT_EQ(coordinator.window(), nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(policies.empty());
}

TEST_F(ExecutionLogWindowCoordinatorTest, OpeningShowsTheWindowOnceAndFrontsItLater) {
    coordinator.open();
    EXPECT_EQ(openActions, 1);
    EXPECT_TRUE(coordinator.isOpen());
    EXPECT_FALSE(coordinator.isOpenRequestPending());
    EXPECT_EQ(coordinator.window(), window.get());
    EXPECT_EQ(window->windowTitle(), "Mivo Execution Logs");
    EXPECT_EQ(window->size(), QSize(760, 600));
    EXPECT_EQ(window->minimumSize(), QSize(680, 460));
    EXPECT_TRUE(lifecycle.isLogWindowVisible());

    coordinator.openExecution(kRunA);
    EXPECT_EQ(openActions, 1);
    EXPECT_EQ(coordinator.scope(), ExecutionLogScope::execution(kRunA));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ExecutionLogWindowCoordinatorTest, ARequestBeforeTheMainWindowWaitsForTheNextWindow) {
    ExecutionLogWindowCoordinator early(lifecycle);
    early.openExecution(kRunA);
    early.openExecution(kRunB);
    EXPECT_TRUE(early.isOpenRequestPending());
    EXPECT_FALSE(early.isOpen());

    ExecutionLogsWindow next(early, nullptr, settings, services.services());
    next.show();
    EXPECT_TRUE(early.isOpen());
    EXPECT_FALSE(early.isOpenRequestPending());
    EXPECT_EQ(early.scope(), ExecutionLogScope::execution(kRunB));
    next.close();
    EXPECT_FALSE(early.isOpen());
    // The scope outlives the window.
    EXPECT_EQ(early.scope(), ExecutionLogScope::execution(kRunB));
}

TEST_F(ExecutionLogWindowCoordinatorTest, ClosingTheWindowGivesTheAccessoryPolicyOnlyWithNothingElseShown) {
    coordinator.open();
    policies.clear();
    window->close();
    EXPECT_FALSE(coordinator.isOpen());
    EXPECT_FALSE(lifecycle.isLogWindowVisible());
    EXPECT_EQ(policies, (std::vector{ActivationPolicy::accessory}));

    lifecycle.noteMainWindowShown();
    coordinator.open();
    EXPECT_EQ(openActions, 2);
    EXPECT_TRUE(coordinator.isOpen());
    policies.clear();
    window->close();
    EXPECT_EQ(policies, (std::vector{ActivationPolicy::regular}));

    // A closing of a window that is not the registered one changes nothing.
    coordinator.handleWindowClose(window.get());
    EXPECT_EQ(policies.size(), 1u);
}

TEST_F(ExecutionLogWindowCoordinatorTest, EscapeAndCtrlWCloseTheWindowFromItsSearchField) {
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        coordinator.open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* field = window->view().searchField()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, key, modifiers);
        EXPECT_FALSE(window->isVisible()) << QKeySequence(key | modifiers).toString().toStdString();
        EXPECT_FALSE(coordinator.isOpen());
    }
}

TEST_F(ExecutionLogWindowCoordinatorTest, TheScopeReachesTheModelAndTheSameRunDoesNotReload) {
    SimulatedClock clock;
    NotificationHub hub;
    EmptyLogReader reader;
    ExecutionLogsViewModel model(coordinator.scope(), reader, clock, hub);
    QObject::connect(&coordinator, &ExecutionLogWindowCoordinator::scopeChanged, &model,
                     [&] { model.setScope(coordinator.scope()); });
    model.reload();
    EXPECT_EQ(model.searchQuery(), std::nullopt);

    coordinator.openExecution(kRunA);
    EXPECT_EQ(model.searchQuery(), QStringLiteral("0A000000-1111-4111-8111-111111111111"));
    EXPECT_EQ(reader.pageReads, 2);
    coordinator.openExecution(kRunA);
    EXPECT_EQ(reader.pageReads, 2);

    coordinator.setScope(ExecutionLogScope::all());
    EXPECT_EQ(model.searchQuery(), std::nullopt);
    EXPECT_EQ(reader.pageReads, 3);
}

} // namespace
} // namespace mivo
