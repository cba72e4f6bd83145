#include "../input/input_action_test_support.h"
#include "actions/action_handlers.h"
#include "actions/windows/window_switcher_action_handler.h"
#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_platform.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Result = WindowSwitcherPresentationResult;

struct AnsweringPresenter final : WindowSwitcherPresenter {
    Result answer;
    std::optional<WindowSwitcherInteractionMode> mode;
    std::optional<bool> skipsFirst;
    QList<WindowSwitcherItem> shown;
    std::optional<WindowSwitcherPanelWindow> panelWindow() const override { return std::nullopt; }
    void preloadApplicationIcons(const QList<WindowSwitcherItem>&) override {}
    void makePanel() override {}
    QCoro::Task<Result> choose(QList<WindowSwitcherItem> items, WindowSwitcherInteractionMode requested,
                               WindowSwitcherPresentationLayout, bool initiallySkipsFirstItem,
                               std::chrono::nanoseconds, CancellationToken) override {
        shown = items;
        mode = requested;
        skipsFirst = initiallySkipsFirstItem;
        Result result = answer;
        if (result.kind == Result::Kind::selected && !result.item && !items.isEmpty()) {
            result.item = items.first();
        }
        co_return result;
    }
};

RunningApplication app(qint64 process) {
    return {
        process, QStringLiteral("org.example.App%1").arg(process), {}, QStringLiteral("App %1").arg(process)};
}

struct WindowSwitcherActionTest : ::testing::Test {
    SimulatedPlatform desktop;
    WorkspaceApplicationMonitor applications{desktop.workspace};
    FocusedWindowHistoryStore history;
    FocusedWindowMonitor focusedWindow{&desktop.windowSystem, &desktop.workspace, applications, history};
    SystemWindowFocusOrder order{desktop.clock, desktop.windowSystem, desktop.workspace, applications,
                                 focusedWindow};
    std::shared_ptr<const RuleWindowActionSupport> windows = std::make_shared<const RuleWindowActionSupport>(
        desktop.workspace, desktop.windowSystem, desktop.screens, desktop.clock, nullptr, nullptr);
    WindowSwitcherWindowList list{windows, desktop.workspace, desktop.clock, nullptr, order};
    AnsweringPresenter presenter;
    WindowSwitcherActionHandler handler{list, order, presenter, windows, desktop.workspace, desktop.clock};
    RuleComponentCatalog catalog{{}, desktop.clock};

    void SetUp() override {
        desktop.workspace.addApplication(app(1));
        desktop.workspace.addApplication(app(2));
        desktop.windowSystem.setWindows({{11, 1, u"Window 11"_qs, QRect(0, 0, 100, 100)}});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        list.scheduleWindowSwitcherPrewarm();
        desktop.clock.advance(150ms);
    }

    RuleActionContext context(RuleComponentValue::Dictionary values = {}, RuleTriggerEvent event = {}) {
        RuleActionContext made = test::inputActionContext(catalog, std::move(values));
        made.event = std::move(event);
        return made;
    }
};

RuleTriggerEvent hotkeyEvent(const QString& storedKey) {
    RuleTriggerEvent event;
    event.componentKey = RuleComponentKey(TriggerKeys::inputHotKeyPressed);
    event.subscriptionKey = {event.componentKey, QStringLiteral("key=s:") + storedKey};
    return event;
}

TEST_F(WindowSwitcherActionTest, TheTriggersHotkeyDecidesTheMode) {
    const auto held = WindowSwitcherActionHandler::interactionMode(
        hotkeyEvent(u"keyCode:48;modifiers:command;display:Tab"_qs));
    EXPECT_EQ(held.kind, WindowSwitcherInteractionMode::Kind::hold);
    EXPECT_EQ(held.triggerKeyCode, 48);
    EXPECT_FALSE(held.startsPrevious);
    const auto backwards = WindowSwitcherActionHandler::interactionMode(
        hotkeyEvent(u"keyCode:48;modifiers:command,shift;display:Tab"_qs));
    EXPECT_TRUE(backwards.startsPrevious);
    EXPECT_EQ(backwards.holdModifiers.rawValue(),
              RuleHotkey::Modifiers{RuleHotkey::Modifiers::command}.rawValue());
    EXPECT_EQ(WindowSwitcherActionHandler::interactionMode(
                  hotkeyEvent(u"keyCode:122;modifiers:shift;display:F1"_qs))
                  .kind,
              WindowSwitcherInteractionMode::Kind::persistent);
    EXPECT_EQ(WindowSwitcherActionHandler::interactionMode({}).kind,
              WindowSwitcherInteractionMode::Kind::persistent);
}

TEST_F(WindowSwitcherActionTest, InputUnavailableNamesTheHoldMode) {
    presenter.answer.kind = Result::Kind::inputUnavailable;
    const auto thrown = test::runTask(test::codedErrorOf(
        handler.execute(context({}, hotkeyEvent(u"keyCode:48;modifiers:command;display:Tab"_qs)))));
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->code, u"window_switcher_input_unavailable"_qs);
    EXPECT_EQ(thrown->details.at(u"request"_qs).asObject()->at(u"interactionMode"_qs), V::string(u"hold"_qs));
}

TEST_F(WindowSwitcherActionTest, ParametersAndExclusions) {
    EXPECT_EQ(test::runTask(test::codedErrorOf(handler.execute(
                                context({{u"layout"_qs, RuleComponentValue::string(u"diagonal"_qs)}}))))
                  ->code,
              u"window_switcher_invalid_layout"_qs);
    EXPECT_EQ(
        test::runTask(
            test::codedErrorOf(handler.execute(context(
                {{u"excludedApps"_qs, RuleComponentValue::array({RuleComponentValue::string(u"x"_qs)})}}))))
            ->code,
        u"window_switcher_invalid_excluded_apps"_qs);
    const RuleComponentValue everything = RuleComponentValue::array(
        {RuleComponentValue::application({std::nullopt, u" ORG.EXAMPLE.APP1 "_qs, std::nullopt}),
         RuleComponentValue::application({std::nullopt, u"org.example.App2"_qs, std::nullopt})});
    EXPECT_EQ(
        test::runTask(test::codedErrorOf(handler.execute(context({{u"excludedApps"_qs, everything}}))))->code,
        u"window_switcher_no_available_windows"_qs);
}

TEST_F(WindowSwitcherActionTest, CancelledAndChosen) {
    presenter.answer.kind = Result::Kind::cancelled;
    const RuleActionExecutionResult cancelled = test::runTask(handler.execute(context()));
    EXPECT_EQ(cancelled.outcome.reason().code, u"window_switcher_cancelled"_qs);
    EXPECT_EQ(cancelled.logDetails.at(u"timing"_qs).asObject()->at(u"activationDurationMs"_qs),
              V::integer(0));

    // An application entry that quit meanwhile: the failure leaves no selection intent.
    presenter.answer = {Result::Kind::selected, WindowSwitcherItem{99, std::nullopt, u"Gone"_qs}, {}};
    const auto gone = test::runTask(test::codedErrorOf(handler.execute(context())));
    ASSERT_TRUE(gone);
    EXPECT_FALSE(order.hasSelectionIntent());
}

TEST_F(WindowSwitcherActionTest, AChosenWindowComesToTheFrontAndIsRecordedInTheFocusOrder) {
    presenter.answer.kind = Result::Kind::selected;
    presenter.answer.context.interactionMode = u"persistent"_qs;
    const RuleActionExecutionResult chosen = test::runTask(handler.execute(context()));
    ASSERT_TRUE(presenter.shown.first().window);
    EXPECT_EQ(chosen.outcome.reason().code, u"window_switcher_window_activated"_qs);
    EXPECT_EQ(desktop.windowSystem.activeWindow(), std::optional<quint64>(11));
    const V::Object& target = *chosen.logDetails.at(u"target"_qs).asObject();
    EXPECT_EQ(target.at(u"type"_qs), V::string(u"window"_qs));
    EXPECT_EQ(target.at(u"processIdentifier"_qs), V::integer(1));
    const V::Object& request = *chosen.logDetails.at(u"request"_qs).asObject();
    EXPECT_EQ(request.at(u"itemCount"_qs), V::integer(presenter.shown.size()));
    EXPECT_EQ(request.at(u"interactionMode"_qs), V::string(u"persistent"_qs));
    EXPECT_TRUE(chosen.logDetails.at(u"timing"_qs).asObject()->contains(u"activationDurationMs"_qs));
    EXPECT_FALSE(order.hasSelectionIntent());
}

/// The switcher's panel as the desktop sees it: its showing gives it the focus; on the answer
/// (the held modifiers let go: the second item, else the first) it closes and the window
/// manager gives the focus to this program's main window.
struct FocusTakingPanel final : WindowSwitcherPresenter {
    static constexpr quint64 kPanel = 39;
    static constexpr quint64 kMainWindow = 31;
    SimulatedPlatform& desktop;
    std::chrono::milliseconds holdTime{0};
    std::optional<WindowSwitcherItem> picked;
    explicit FocusTakingPanel(SimulatedPlatform& platform)
        : desktop(platform) {}

    static qint64 self() { return QCoreApplication::applicationPid(); }
    std::optional<WindowSwitcherPanelWindow> panelWindow() const override {
        return WindowSwitcherPanelWindow{kPanel, QRect(500, 300, 400, 200)};
    }
    void preloadApplicationIcons(const QList<WindowSwitcherItem>&) override {}
    void makePanel() override {}
    QCoro::Task<Result> choose(QList<WindowSwitcherItem> items, WindowSwitcherInteractionMode,
                               WindowSwitcherPresentationLayout, bool initiallySkipsFirstItem,
                               std::chrono::nanoseconds, CancellationToken) override {
        const QList<DesktopWindow> before = desktop.windowSystem.windows();
        QList<DesktopWindow> shown = before;
        shown.prepend({kPanel, self(), u"Window Switcher"_qs, QRect(500, 300, 400, 200), false, false});
        desktop.windowSystem.setState(shown, kPanel);
        desktop.workspace.setFrontmost(self());
        // Held for a while: the loop turns and time passes while the panel is up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        desktop.clock.advance(holdTime);
        desktop.windowSystem.setState(before, kMainWindow);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        picked = items.at(initiallySkipsFirstItem && items.size() > 1 ? 1 : 0);
        co_return Result{Result::Kind::selected, picked, {}};
    }
};

TEST(WindowSwitcherFocusOrder, GoingBackAndForthNeverLandsInThisProgramsWindow) {
    SimulatedPlatform desktop;
    WorkspaceApplicationMonitor applications{desktop.workspace};
    FocusedWindowHistoryStore history;
    FocusedWindowMonitor focusedWindow{&desktop.windowSystem, &desktop.workspace, applications, history};
    SystemWindowFocusOrder order{desktop.clock, desktop.windowSystem, desktop.workspace, applications,
                                 focusedWindow};
    FocusTakingPanel panel{desktop};
    const auto windows = std::make_shared<const RuleWindowActionSupport>(
        desktop.workspace, desktop.windowSystem, desktop.screens, desktop.clock, nullptr, &panel);
    WindowSwitcherWindowList list{windows, desktop.workspace, desktop.clock, nullptr, order};
    order.setSwitcherCache(&list);
    // The list goes first: the order lets go of it (as the application's focus order goes first).
    const auto release = qScopeGuard([&] { order.setSwitcherCache(nullptr); });
    WindowSwitcherActionHandler handler{list, order, panel, windows, desktop.workspace, desktop.clock};
    RuleComponentCatalog catalog{{}, desktop.clock};

    const qint64 self = FocusTakingPanel::self();
    desktop.workspace.addApplication(app(1));
    desktop.workspace.addApplication(app(2));
    desktop.workspace.addApplication({self, u"app.mivo.Mivo"_qs, {}, u"Mivo"_qs});
    desktop.windowSystem.setWindows(
        {{11, 1, u"Alpha"_qs, QRect(0, 0, 300, 200)},
         {21, 2, u"Beta"_qs, QRect(40, 40, 300, 200)},
         {FocusTakingPanel::kMainWindow, self, u"Mivo"_qs, QRect(80, 80, 600, 400)}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    order.start();
    desktop.clock.advance(1s);
    const auto focus = [&](quint64 window, qint64 process) {
        desktop.windowSystem.setActiveWindow(window);
        desktop.workspace.setFrontmost(process);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        desktop.clock.advance(1s);
    };
    // The hotkey's modifiers are held: its release picks the window before the active one.
    const auto switched = [&] {
        RuleActionContext context = test::inputActionContext(catalog, {});
        context.event = hotkeyEvent(u"keyCode:111;modifiers:command;display:F12"_qs);
        panel.picked.reset();
        const std::optional<test::ThrownError> failed =
            test::runTask(test::codedErrorOf(handler.execute(std::move(context))));
        EXPECT_FALSE(failed) << failed->code.toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        desktop.clock.advance(1s);
        return panel.picked && panel.picked->window ? panel.picked->window->windowIdentifier.toULongLong()
                                                    : 0;
    };

    focus(21, 2);
    focus(11, 1);
    // The chord held briefly and long, each twice.
    for (const auto hold : {120ms, 1500ms, 120ms, 1500ms}) {
        SCOPED_TRACE(hold.count());
        panel.holdTime = hold;
        const quint64 other = desktop.windowSystem.activeWindow() == 11u ? 21u : 11u;
        EXPECT_EQ(switched(), other);
    }
    // The user's own use of this program's window counts: it is the most recent, and the window
    // before it comes next.
    focus(FocusTakingPanel::kMainWindow, self);
    EXPECT_EQ(switched(), 11u);
}

TEST_F(WindowSwitcherActionTest, WithoutThePanelTheKeyHasNoHandler) {
    ActionServices services;
    services.switcherWindows = &list;
    services.focusOrder = &order;
    const auto keyed = [&](const ActionFeedbackViews& views) {
        for (const auto& candidate : makeActionHandlers(desktop.platform, views, services)) {
            if (candidate->componentKey().rawValue() == u"action.window.show-window-switcher") {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(keyed({}));
    ActionFeedbackViews views;
    views.windowSwitcher = &presenter;
    EXPECT_TRUE(keyed(views));
}

} // namespace
} // namespace mivo
