#include "../input/input_action_test_support.h"
#include "../system/timed_action_run.h"
#include "actions/system/window_action_handler.h"
#include "actions/windows/window_switcher_presenter.h"
#include "platform/sim/simulated_platform.h"
#include "support/rule_node_builder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Op = RuleWindowActionOperation;

const QString kEditor = QStringLiteral("org.example.Editor");
constexpr qint64 kEditorPID = 40;
constexpr qint64 kMailPID = 41;

V text(const char* value) { return V::string(QString::fromUtf8(value)); }

DesktopWindow window(quint64 id, qint64 pid, const char* title, QRect frame, bool minimized = false) {
    DesktopWindow made;
    made.id = id;
    made.processIdentifier = pid;
    made.title = QString::fromUtf8(title);
    made.frame = frame;
    made.minimized = minimized;
    return made;
}

RuleComponentValue appTarget(const char* scope) {
    return RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("specific-app"))},
         {QStringLiteral("scope"), RuleComponentValue::string(QString::fromUtf8(scope))},
         {QStringLiteral("application"),
          RuleComponentValue::application({std::nullopt, kEditor, std::nullopt})}});
}

RuleComponentValue allTarget() {
    return RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("all-applications"))},
         {QStringLiteral("scope"), RuleComponentValue::string(QStringLiteral("all-windows"))}});
}

RuleComponentValue focusedTarget() {
    return RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("specific-window"))},
         {QStringLiteral("variableSource"), RuleComponentValue::string(QStringLiteral("common"))},
         {QStringLiteral("variableKey"),
          RuleComponentValue::string(QStringLiteral("common.focused-window"))}});
}

struct FakeSwitcher final : WindowSwitcherPresenter {
    std::optional<WindowSwitcherPanelWindow> panel;
    std::optional<WindowSwitcherPanelWindow> panelWindow() const override { return panel; }
    void preloadApplicationIcons(const QList<WindowSwitcherItem>&) override {}
    void makePanel() override {}
    QCoro::Task<WindowSwitcherPresentationResult>
    choose(QList<WindowSwitcherItem>, WindowSwitcherInteractionMode, WindowSwitcherPresentationLayout, bool,
           std::chrono::nanoseconds, CancellationToken) override {
        co_return WindowSwitcherPresentationResult{};
    }
};

class WindowActionTest : public ::testing::Test {
protected:
    SimulatedPlatform desktop;
    FakeSwitcher switcher;
    std::shared_ptr<const RuleWindowActionSupport> support = std::make_shared<const RuleWindowActionSupport>(
        desktop.workspace, desktop.windowSystem, desktop.screens, desktop.clock, &desktop.probe, &switcher);
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(desktop.clock, RuleCatalogContext{}, RulePlatformFeatures::all())
            .definitions(),
        desktop.clock};
    /// The focused window's value in runs.
    std::optional<RuleComponentValue> focusedValue;

    void SetUp() override {
        desktop.screens.setScreens({{QStringLiteral("HDMI-1"), QRect(0, 0, 1440, 900), true},
                                    {QStringLiteral("DP-2"), QRect(1440, 0, 1920, 1080), false}});
        desktop.workspace.addApplication({kEditorPID, kEditor, std::nullopt, QStringLiteral("Editor")});
        desktop.workspace.addApplication(
            {kMailPID, QStringLiteral("org.example.Mail"), std::nullopt, QStringLiteral("Mail")});
        desktop.windowSystem.setState({window(101, kEditorPID, "Draft", QRect(100, 100, 800, 600)),
                                       window(102, kEditorPID, "Notes", QRect(200, 150, 500, 400)),
                                       window(201, kMailPID, "Inbox", QRect(300, 300, 600, 500))},
                                      101);
        desktop.workspace.setFrontmost(kEditorPID);
    }

    RuleActionContext contextOf(const QString& key, RuleComponentValue::Dictionary values,
                                CancellationToken token) {
        RuleComponentInstance instance{QUuid::createUuid(), RuleComponentKey(key),
                                       RuleComponentConfiguration{values}};
        RuleActionContext context = test::inputActionContext(catalog, std::move(values), std::move(token));
        context.rule.id = QUuid::createUuid();
        context.rule.ruleData =
            test::ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {},
                           {test::ruleNode(QUuid::createUuid(), RuleNodeKind::action, {instance}, {})});
        context.action.id = instance.id;
        const std::optional<RuleComponentValue> focused = focusedValue;
        context.commonVariableResolver.valueProvider = [focused](const QString& key, const QDateTime&) {
            return key == QStringLiteral("common.focused-window") ? focused : std::nullopt;
        };
        return context;
    }

    test::TimedActionRun run(Op operation, RuleComponentValue target,
                             RuleComponentValue::Dictionary extra = {}, CancellationToken token = {},
                             const std::function<void(Clock::Duration)>& onStep = {}) {
        extra.insert_or_assign(QStringLiteral("window"), std::move(target));
        const QString key = QStringLiteral("action.window.x");
        WindowActionHandler handler(key, operation, support);
        return test::runOnClock(desktop.clock,
                                handler.execute(contextOf(key, std::move(extra), std::move(token))), 10ms,
                                30s, onStep);
    }

    /// A window variable's value for one window.
    static RuleComponentValue windowValue(const char* id, qint64 pid, QRect frame) {
        ApplicationWindowSnapshot snapshot{
            QStringLiteral("Editor"),
            kEditor,
            std::nullopt,
            pid,
            QStringLiteral("Draft"),
            QString::fromUtf8(id),
            {double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())},
            false};
        return snapshot.payloadValues();
    }

    QList<SimulatedWindowSystem::RequestMade> requests() const { return desktop.windowSystem.requests(); }
};

TEST_F(WindowActionTest, ATargetWithoutWindowsFailsBeforeAnyCall) {
    desktop.workspace.removeApplication(kEditorPID);
    for (const Op operation : {Op::activate, Op::toggleMinimize, Op::close}) {
        const test::TimedActionRun ended = run(operation, appTarget("all-windows"));
        EXPECT_EQ(ended.code, QStringLiteral("window_not_found"));
        EXPECT_EQ(ended.details, (RuleLoggerDetails{{QStringLiteral("apiCalled"), V::boolean(false)},
                                                    {QStringLiteral("apiReturned"), text("not_called")}}));
    }
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(WindowActionTest, MinimiseAndFullScreenToggleTheStateAndConfirmIt) {
    struct Case {
        const char* name;
        Op operation;
        bool minimized;
        bool fullScreen;
        WindowRequest expected;
        const char* attribute;
        const char* verification;
    };
    const Case cases[] = {
        {"minimise", Op::toggleMinimize, false, false, WindowRequest::minimize, "AXMinimized",
         "minimized state"},
        {"restore", Op::toggleMinimize, true, false, WindowRequest::restore, "AXMinimized",
         "minimized state"},
        {"enter full screen", Op::setFullScreen, false, false, WindowRequest::enterFullScreen, "AXFullScreen",
         "full screen"},
        {"leave full screen", Op::setFullScreen, false, true, WindowRequest::exitFullScreen, "AXFullScreen",
         "full screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QList<DesktopWindow> windows = desktop.windowSystem.windows();
        windows[0].minimized = c.minimized;
        windows[0].fullScreen = c.fullScreen;
        desktop.windowSystem.setWindows(windows);
        const qsizetype before = requests().size();
        // Full screen acts on the last used window even when all windows are named.
        const test::TimedActionRun ended = run(c.operation, appTarget("all-windows"));
        ASSERT_TRUE(ended.result) << ended.code.value_or(QString()).toStdString();
        if (c.operation == Op::setFullScreen) {
            ASSERT_EQ(requests().size(), before + 1);
            EXPECT_EQ(requests().last().request, c.expected);
            EXPECT_EQ(ended.ending(), QStringLiteral("window_state_confirmed"));
            EXPECT_EQ(ended.result->outcome.reason().details.at(QStringLiteral("verification")),
                      text(c.verification));
            EXPECT_EQ(ended.logged().at(QStringLiteral("apiReturned")),
                      V::object({{QStringLiteral("api"), text("AXUIElementSetAttributeValue")},
                                 {QStringLiteral("attribute"), text(c.attribute)},
                                 {QStringLiteral("code"), V::integer(0)},
                                 {QStringLiteral("description"), text("success")}}));
        } else {
            EXPECT_EQ(requests().size(), before + 2) << "every window of the application";
            EXPECT_EQ(requests()[before].request, c.expected);
            EXPECT_EQ(ended.result->outcome.reason().details.at(QStringLiteral("verification")),
                      text("all windows (2)"));
        }
        EXPECT_EQ(ended.at, 0ms);
    }
}

TEST_F(WindowActionTest, VerificationsThatNeverSeeTheChangeFailAtTheirLimits) {
    struct Case {
        const char* name;
        Op operation;
        WindowRequest ignored;
        Clock::Duration at;
        const char* state;
    };
    const Case cases[] = {
        {"minimise", Op::toggleMinimize, WindowRequest::minimize, 1500ms, "minimized state"},
        {"full screen", Op::setFullScreen, WindowRequest::enterFullScreen, 500ms, "full screen"},
        {"close behind a sheet", Op::close, WindowRequest::close, 500ms, "closed window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.windowSystem.setIgnoredRequests(101, {c.ignored});
        const test::TimedActionRun ended = run(c.operation, appTarget("last-used"));
        EXPECT_EQ(ended.code, QStringLiteral("window_operation_failed"));
        EXPECT_EQ(ended.at, c.at);
        EXPECT_EQ(ended.details.at(QStringLiteral("reason")), text("window_state_verification_timed_out"));
        EXPECT_EQ(ended.details.at(QStringLiteral("apiCalled")), V::boolean(true));
        EXPECT_EQ(ended.details.at(QStringLiteral("verification")),
                  V::object({{QStringLiteral("state"), text(c.state)},
                             {QStringLiteral("confirmed"), V::boolean(false)}}));
        if (c.operation == Op::close) {
            const V::Array* records = ended.details.at(QStringLiteral("apiReturned")).asArray();
            ASSERT_NE(records, nullptr);
            ASSERT_EQ(records->size(), 2U);
            EXPECT_EQ(records->at(0).asObject()->at(QStringLiteral("attribute")), text("AXCloseButton"));
            EXPECT_EQ(records->at(1).asObject()->at(QStringLiteral("action")), text("AXPress"));
        }
    }
}

TEST_F(WindowActionTest, CloseWithoutACloseButtonFailsBeforeAnyAction) {
    QList<DesktopWindow> windows = desktop.windowSystem.windows();
    windows[0].closable = false;
    desktop.windowSystem.setWindows(windows);
    const test::TimedActionRun ended = run(Op::close, appTarget("last-used"));
    EXPECT_EQ(ended.code, QStringLiteral("window_operation_failed"));
    EXPECT_EQ(ended.details.at(QStringLiteral("attribute")), text("AXCloseButton"));
    EXPECT_EQ(ended.details.at(QStringLiteral("apiReturned")).asObject()->at(QStringLiteral("api")),
              text("AXUIElementCopyAttributeValue"));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(WindowActionTest, AWindowFoundByItsFrameThatStaysOpenIsNotConfirmedClosed) {
    // The variable's identifier names no window any more; its frame finds window 101.
    focusedValue = windowValue("999", kEditorPID, QRect(100, 100, 800, 600));
    desktop.windowSystem.setIgnoredRequests(101, {WindowRequest::close});
    const test::TimedActionRun ended = run(Op::close, focusedTarget());
    EXPECT_EQ(ended.code, QStringLiteral("window_operation_failed"));
    EXPECT_EQ(ended.at, 500ms);
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().first().window, 101U);

    desktop.windowSystem.setIgnoredRequests(101, {});
    EXPECT_EQ(run(Op::close, focusedTarget()).ending(), QStringLiteral("window_state_confirmed"));
}

TEST_F(WindowActionTest, SeveralWindowsAreDoneInTurnAndTheirResultsCombined) {
    desktop.windowSystem.setIgnoredRequests(102, {WindowRequest::close});
    const test::TimedActionRun failed = run(Op::close, allTarget());
    EXPECT_EQ(failed.code, QStringLiteral("window_operation_failed"));
    EXPECT_EQ(failed.details.at(QStringLiteral("reason")), text("window_state_verification_timed_out"));
    EXPECT_EQ(failed.details.at(QStringLiteral("apiCalled")), V::boolean(true));
    const V::Array* returned = failed.details.at(QStringLiteral("apiReturned")).asArray();
    ASSERT_NE(returned, nullptr);
    ASSERT_EQ(returned->size(), 3U) << "the third window is still closed";
    EXPECT_EQ(desktop.windowSystem.windows().size(), 1);

    SetUp();
    desktop.windowSystem.setIgnoredRequests(102, {});
    const test::TimedActionRun done = run(Op::toggleMinimize, allTarget());
    EXPECT_EQ(done.ending(), QStringLiteral("window_state_confirmed"));
    EXPECT_EQ(done.result->outcome.reason().details.at(QStringLiteral("verification")),
              text("all windows (3)"));
    EXPECT_EQ(done.logged().at(QStringLiteral("apiCalled")), V::boolean(true));
}

TEST_F(WindowActionTest, AStopDuringAThreeWindowCloseReachesNoLaterWindow) {
    for (const quint64 id : {101, 102, 201}) {
        desktop.windowSystem.setIgnoredRequests(id, {WindowRequest::close});
    }
    CancellationSource stop;
    const test::TimedActionRun ended = run(Op::close, allTarget(), {}, stop.token(), [&](Clock::Duration at) {
        if (at == 100ms) {
            stop.cancel();
        }
    });
    EXPECT_TRUE(ended.cancelled);
    EXPECT_EQ(ended.at, 100ms);
    EXPECT_EQ(requests().size(), 1);
    // A stop that comes as the first window closes: the second is not asked.
    SetUp();
    for (const quint64 id : {101, 102, 201}) {
        desktop.windowSystem.setIgnoredRequests(id, {});
    }
    CancellationSource between;
    const QMetaObject::Connection stopping =
        QObject::connect(&desktop.windowSystem, &WindowSystem::windowsChanged, [&] { between.cancel(); });
    const qsizetype before = requests().size();
    EXPECT_TRUE(run(Op::close, allTarget(), {}, between.token()).cancelled);
    EXPECT_EQ(requests().size(), before + 1);
    QObject::disconnect(stopping);
}

TEST_F(WindowActionTest, MoveToScreenPlacesTheFrameAtTheVisibleCorner) {
    desktop.windowSystem.setWorkArea(QRect(0, 30, 3360, 1050));
    const test::TimedActionRun moved =
        run(Op::moveToScreen, appTarget("last-used"),
            {{QStringLiteral("screen"), RuleComponentValue::string(QStringLiteral(" DP-2 "))}});
    EXPECT_EQ(moved.ending(), QStringLiteral("window_state_confirmed"));
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().first().position, QPoint(1440, 30));
    EXPECT_EQ(desktop.windowSystem.windows().first().frame, QRect(1440, 30, 800, 600));

    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* screen;
        const char* code;
    };
    const Case failures[] = {
        {"unknown screen", [] {}, "HDMI-9", "screen_not_found"},
        {"full-screen window",
         [&] {
             QList<DesktopWindow> windows = desktop.windowSystem.windows();
             windows[0].fullScreen = true;
             desktop.windowSystem.setWindows(windows);
         },
         "DP-2", "window_full_screen_unsupported"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.setUp();
        const qsizetype before = requests().size();
        const test::TimedActionRun ended =
            run(Op::moveToScreen, appTarget("last-used"),
                {{QStringLiteral("screen"), RuleComponentValue::string(QString::fromUtf8(c.screen))}});
        EXPECT_EQ(ended.code, QString::fromUtf8(c.code));
        EXPECT_EQ(requests().size(), before);
    }
}

TEST_F(WindowActionTest, ARefusedPositionIsReportedOnStandardOutputAfterThreeSeconds) {
    desktop.windowSystem.setIgnoredRequests(101, {WindowRequest::move});
    testing::internal::CaptureStdout();
    const test::TimedActionRun ended =
        run(Op::moveToScreen, appTarget("last-used"),
            {{QStringLiteral("screen"), RuleComponentValue::string(QStringLiteral("DP-2"))}});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ended.code, QStringLiteral("window_operation_failed"));
    EXPECT_EQ(ended.at, 3s);
    EXPECT_EQ(printed, "[WindowAction] verification failed expected=(x: 1440, y: 0, width: 800, height: 600) "
                       "actual=(x: 100, y: 100, width: 800, height: 600)\n");
    EXPECT_EQ(ended.details.at(QStringLiteral("verification")),
              V::object({{QStringLiteral("state"), text("screen position")},
                         {QStringLiteral("confirmed"), V::boolean(false)}}));
}

TEST_F(WindowActionTest, ActivationRestoresAMinimisedWindowFirstAndConfirmsItInFront) {
    desktop.workspace.setFrontmost(kMailPID);
    QList<DesktopWindow> windows = desktop.windowSystem.windows();
    windows[1].minimized = true;
    desktop.windowSystem.setState(windows, 201);
    focusedValue = std::nullopt;
    RuleComponentValue value = windowValue("102", kEditorPID, QRect(200, 150, 500, 400));
    // The activate action cannot name the focused window: hand the value in as another variable.
    ApplicationWindowSnapshot snapshot = *RuleWindowActionSupport::fromVariableValue(value);
    snapshot.isMinimized = true;
    test::TimedActionRun ended = test::runOnClock(
        desktop.clock, support->performOnWindows(Op::activate, {snapshot}, std::nullopt, {}));
    EXPECT_EQ(ended.ending(), QStringLiteral("window_state_confirmed"));
    EXPECT_EQ(ended.result->outcome.reason().details.at(QStringLiteral("verification")),
              text("frontmost window"));
    const V::Array* log = ended.logged().at(QStringLiteral("apiReturned")).asArray();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->front().asObject()->at(QStringLiteral("attribute")), text("AXMinimized"));
    EXPECT_EQ(log->back().asObject()->at(QStringLiteral("action")), text("AXRaise"));
    EXPECT_EQ(desktop.windowSystem.activeWindow(), 102U);
}

TEST_F(WindowActionTest, AnApplicationActivatedButNeverInFrontFailsAfterHalfASecond) {
    desktop.workspace.setFrontmost(kMailPID);
    desktop.windowSystem.setActiveWindow(201);
    // Another application takes the front again as soon as the window is raised.
    QObject::connect(&desktop.windowSystem, &WindowSystem::activeWindowChanged, &desktop.workspace,
                     [&] { desktop.workspace.setFrontmost(kMailPID); });
    const test::TimedActionRun ended = run(Op::activate, appTarget("last-used"));
    EXPECT_EQ(ended.code, QStringLiteral("window_operation_failed"));
    EXPECT_EQ(ended.at, 500ms);
    EXPECT_EQ(ended.details.at(QStringLiteral("verification")),
              V::object({{QStringLiteral("applicationActive"), V::boolean(false)},
                         {QStringLiteral("windowFrontmost"), V::boolean(true)}}));
}

TEST_F(WindowActionTest, OwnWindowsAreActivatedDirectlyAndTheSwitcherPanelIsLeftAlone) {
    const qint64 self = QCoreApplication::applicationPid();
    desktop.windowSystem.setOwnWindows({{501, QRect(10, 10, 300, 200), true, false, false},
                                        {502, QRect(10, 10, 300, 200), false, true, false}});
    switcher.panel = WindowSwitcherPanelWindow{502, QRect(10, 10, 300, 200)};
    desktop.workspace.setFrontmost(self);
    const ApplicationWindowSnapshot own{
        QStringLiteral("Mivo"),  QString(),           std::nullopt,       self,
        QStringLiteral("Rules"), QStringLiteral("0"), {10, 10, 300, 200}, true};
    const test::TimedActionRun ended =
        test::runOnClock(desktop.clock, support->performOnWindows(Op::activate, {own}, std::nullopt, {}));
    EXPECT_EQ(ended.ending(), QStringLiteral("window_state_confirmed"));
    EXPECT_EQ(ended.result->outcome.reason().details.at(QStringLiteral("verification")),
              text("frontmost Mivo window"));
    EXPECT_EQ(desktop.windowSystem.ownRequests(),
              (QList<SimulatedWindowSystem::OwnRequestMade>{{OwnWindowRequest::showNormal, 501},
                                                            {OwnWindowRequest::activate, 501},
                                                            {OwnWindowRequest::raise, 501}}));

    switcher.panel.reset();
    const test::TimedActionRun ambiguous =
        test::runOnClock(desktop.clock, support->performOnWindows(Op::activate, {own}, std::nullopt, {}));
    EXPECT_EQ(ambiguous.code, QStringLiteral("window_not_found"))
        << "two windows with one frame are not guessed";
}

TEST_F(WindowActionTest, ListedWindowsSkipWhatCannotBeMatchedOrShown) {
    QList<DesktopWindow> windows{window(101, kEditorPID, "Draft", QRect(100, 100, 800, 600)),
                                 window(102, kEditorPID, "Twin", QRect(100, 100, 800, 601)),
                                 window(103, kEditorPID, "", QRect(0, 0, 300, 300)),
                                 window(201, kMailPID, "Inbox", QRect(300, 300, 600, 500)),
                                 window(202, kMailPID, "Faded", QRect(0, 0, 100, 100)),
                                 window(203, kMailPID, "Clear", QRect(50, 50, 100, 100)),
                                 window(204, kMailPID, "Away", QRect(70, 70, 100, 100), true)};
    desktop.windowSystem.setState(windows, 101);
    desktop.windowSystem.setOnScreenWindows(
        QList<OnScreenWindow>{{101, kEditorPID, 0, QRectF(100, 100, 800, 600), std::nullopt},
                              {103, kEditorPID, 0, QRectF(0, 0, 300, 300), std::nullopt},
                              {201, kMailPID, 0, QRectF(300, 300, 600, 500), 1.0},
                              {202, kMailPID, 0, QRectF(0, 0, 100, 100), 0.01},
                              {203, kMailPID, 0, QRectF(50, 50, 100, 100), std::nullopt},
                              {204, kMailPID, 0, QRectF(70, 70, 100, 100), std::nullopt}});
    QStringList titles;
    for (const ApplicationWindowSnapshot& listed : support->listedWindows(std::nullopt, false)) {
        titles.append(listed.windowTitle);
    }
    // Two windows within a pixel of one entry, no title, alpha 0.01 and minimised: left out.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Inbox"), QStringLiteral("Clear")}));
    // With every window: the minimised one once, and the two the list could not tell apart with
    // their own identifiers, after the listed ones.
    QStringList all;
    for (const ApplicationWindowSnapshot& listed : support->listedWindows(std::nullopt, true)) {
        all.append(listed.windowTitle + u':' + listed.windowIdentifier);
    }
    EXPECT_EQ(all, (QStringList{QStringLiteral("Inbox:201"), QStringLiteral("Faded:202"),
                                QStringLiteral("Clear:203"), QStringLiteral("Away:204"),
                                QStringLiteral("Draft:101"), QStringLiteral("Twin:102")}));
    EXPECT_EQ(
        support->applicationWindows({std::nullopt, kEditor, std::nullopt}, RuleWindowTargetScope::all).size(),
        3)
        << "an application's own windows include untitled ones";

    RuleComponentValue::Dictionary value = *windowValue("101", kEditorPID, QRect(5, 6, 7, 8)).asDictionary();
    value.erase(QStringLiteral("windowX"));
    EXPECT_EQ(RuleWindowActionSupport::fromVariableValue(RuleComponentValue::dictionary(value))->frame.x, 0);
    value.insert_or_assign(QStringLiteral("windowID"), RuleComponentValue::string(QString()));
    EXPECT_FALSE(RuleWindowActionSupport::fromVariableValue(RuleComponentValue::dictionary(value)));
}

TEST_F(WindowActionTest, ConfigurationFaultsFailBeforeAnythingIsResolved) {
    struct Case {
        const char* name;
        Op operation;
        RuleComponentValue::Dictionary values;
        const char* code;
        const char* parameter;
    };
    const Case cases[] = {
        {"empty configuration", Op::close, {}, "action_missing_parameter", nullptr},
        {"position naming no preset",
         Op::toggleMinimize,
         {{QStringLiteral("window"), appTarget("last-used")},
          {QStringLiteral("position"),
           RuleComponentValue::dictionary(
               {{QStringLiteral("preset"), RuleComponentValue::string(QStringLiteral("x"))}})}},
         "window_invalid_parameter",
         "position"},
        {"move without screen",
         Op::moveToScreen,
         {{QStringLiteral("window"), appTarget("last-used")}},
         "window_invalid_parameter",
         "screen"},
        {"activating the focused window",
         Op::activate,
         {{QStringLiteral("window"), focusedTarget()}},
         "window_invalid_parameter",
         "window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowActionHandler handler(QStringLiteral("action.window.x"), c.operation, support);
        const test::TimedActionRun ended = test::runOnClock(
            desktop.clock, handler.execute(contextOf(QStringLiteral("action.window.x"), c.values, {})));
        EXPECT_EQ(ended.code, QString::fromUtf8(c.code));
        if (c.parameter != nullptr) {
            EXPECT_EQ(ended.details.at(QStringLiteral("parameter")), text(c.parameter));
            EXPECT_EQ(ended.details.at(QStringLiteral("apiCalled")), V::boolean(false));
        }
    }
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(WindowActionTest, FullScreenOfAllApplicationsTogglesEveryListedWindow) {
    const test::TimedActionRun ended = run(Op::setFullScreen, allTarget());
    EXPECT_EQ(ended.ending(), QStringLiteral("window_state_confirmed"));
    EXPECT_EQ(requests().size(), 3);
}

TEST_F(WindowActionTest, WindowsAreFoundByFrameOnlyWhenTheFrameIsUnambiguous) {
    focusedValue = windowValue("999", kEditorPID, QRect(100, 100, 800, 600));
    QList<DesktopWindow> windows = desktop.windowSystem.windows();
    windows[1].frame = windows[0].frame;
    desktop.windowSystem.setWindows(windows);
    const test::TimedActionRun ended = run(Op::toggleMinimize, focusedTarget());
    EXPECT_EQ(ended.code, QStringLiteral("window_not_found"));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(WindowActionTest, WithoutAccessibilityOnlyThisProgramsOwnWindowsCanBeActivated) {
    desktop.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    focusedValue = windowValue("101", kEditorPID, QRect(100, 100, 800, 600));
    EXPECT_EQ(run(Op::close, focusedTarget()).code, QStringLiteral("window_not_found"));
    EXPECT_TRUE(requests().isEmpty());

    const qint64 self = QCoreApplication::applicationPid();
    desktop.windowSystem.setOwnWindows({{501, QRect(10, 10, 300, 200), false, true, false}});
    desktop.workspace.setFrontmost(self);
    const ApplicationWindowSnapshot own{
        QStringLiteral("Mivo"), QString(),          std::nullopt, self, QStringLiteral("Rules"),
        QStringLiteral("501"),  {10, 10, 300, 200}, false};
    EXPECT_EQ(
        test::runOnClock(desktop.clock, support->performOnWindows(Op::activate, {own}, std::nullopt, {}))
            .ending(),
        QStringLiteral("window_state_confirmed"));
}

TEST_F(WindowActionTest, ClosingOneOfThisProgramsWindowsGoesThroughTheWindowSystem) {
    const qint64 self = QCoreApplication::applicationPid();
    desktop.workspace.addApplication({self, QStringLiteral("mivo"), std::nullopt, QStringLiteral("Mivo")});
    QList<DesktopWindow> windows = desktop.windowSystem.windows();
    windows.append(window(501, self, "Rules", QRect(10, 10, 300, 200)));
    desktop.windowSystem.setWindows(windows);
    const ApplicationWindowSnapshot own{
        QStringLiteral("Mivo"), QString(),          std::nullopt, self, QStringLiteral("Rules"),
        QStringLiteral("501"),  {10, 10, 300, 200}, false};
    EXPECT_EQ(test::runOnClock(desktop.clock, support->performOnWindows(Op::close, {own}, std::nullopt, {}))
                  .ending(),
              QStringLiteral("window_state_confirmed"));
    EXPECT_TRUE(desktop.windowSystem.ownRequests().isEmpty());
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().first().request, WindowRequest::close);
}

TEST_F(WindowActionTest, AnActivationTheApplicationRefusedFailsWithItsLog) {
    desktop.workspace.setFrontmost(kMailPID);
    desktop.workspace.setActivationDelay(kEditorPID, std::nullopt);
    const test::TimedActionRun ended = run(Op::activate, appTarget("last-used"));
    EXPECT_EQ(ended.code, QStringLiteral("window_operation_failed"));
    EXPECT_TRUE(ended.details.contains(QStringLiteral("apiLog")));
    EXPECT_EQ(ended.details.at(QStringLiteral("verification")),
              V::object({{QStringLiteral("applicationActive"), V::boolean(false)},
                         {QStringLiteral("windowFrontmost"), V::boolean(false)}}));
    EXPECT_TRUE(std::none_of(requests().begin(), requests().end(), [](const auto& made) {
        return made.request == WindowRequest::raise;
    })) << "no raise after a refused activation";
}

TEST_F(WindowActionTest, AMovedWindowIsFollowedThroughANewIdentifierAndMissedWhenItIsGone) {
    const auto renumber = [&](quint64 from, std::optional<quint64> to) {
        QList<DesktopWindow> windows = desktop.windowSystem.windows();
        for (qsizetype index = 0; index < windows.size(); ++index) {
            if (windows[index].id == from) {
                if (to) {
                    windows[index].id = *to;
                } else {
                    windows.removeAt(index);
                }
                break;
            }
        }
        desktop.windowSystem.setWindows(windows);
    };
    const RuleComponentValue::Dictionary toRight{
        {QStringLiteral("screen"), RuleComponentValue::string(QStringLiteral("DP-2"))}};
    const test::TimedActionRun followed =
        run(Op::moveToScreen, appTarget("last-used"), toRight, {}, [&](Clock::Duration at) {
            if (at == 10ms) {
                renumber(101, 111);
            }
        });
    EXPECT_EQ(followed.ending(), QStringLiteral("window_state_confirmed"));

    SetUp();
    desktop.windowSystem.setIgnoredRequests(101, {WindowRequest::move});
    testing::internal::CaptureStdout();
    const test::TimedActionRun missed =
        run(Op::moveToScreen, appTarget("last-used"), toRight, {}, [&](Clock::Duration at) {
            if (at == 10ms) {
                renumber(101, std::nullopt);
            }
        });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missed.code, QStringLiteral("window_operation_failed"));
    EXPECT_NE(printed.find(" actual=unavailable\n"), std::string::npos) << printed;
}

TEST_F(WindowActionTest, TheSwitcherPanelIsNeverListed) {
    const qint64 self = QCoreApplication::applicationPid();
    desktop.workspace.addApplication({self, QStringLiteral("mivo"), std::nullopt, QStringLiteral("Mivo")});
    desktop.windowSystem.setState({window(601, self, "Switcher", QRect(10, 10, 300, 200)),
                                   window(101, kEditorPID, "Draft", QRect(100, 100, 800, 600))},
                                  601);
    const auto titles = [](const QList<ApplicationWindowSnapshot>& windows) {
        QStringList listed;
        for (const ApplicationWindowSnapshot& snapshot : windows) {
            listed.append(snapshot.windowTitle);
        }
        return listed;
    };
    // Every window, and Mivo's own windows, as the window actions' targets read them.
    const auto listed = [&] {
        return titles(support->listedWindows(std::nullopt, false));
    };
    const RuleApplicationReference mivo{std::nullopt, QStringLiteral("mivo"), std::nullopt};
    const auto own = [&] {
        return titles(support->applicationWindows(mivo, RuleWindowTargetScope::all));
    };
    const auto lastUsed = [&] {
        return titles(support->applicationWindows(mivo, RuleWindowTargetScope::lastUsed));
    };
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Switcher"), QStringLiteral("Draft")}));
    EXPECT_EQ(own(), QStringList{QStringLiteral("Switcher")});
    EXPECT_EQ(lastUsed(), QStringList{QStringLiteral("Switcher")});
    for (const WindowSwitcherPanelWindow& panel : {WindowSwitcherPanelWindow{999, QRect(11, 9, 301, 199)},
                                                   WindowSwitcherPanelWindow{601, QRect(0, 0, 1, 1)}}) {
        SCOPED_TRACE(panel.id == 601 ? "the window number alone" : "a frame off by a pixel");
        switcher.panel = panel;
        EXPECT_EQ(listed(), QStringList{QStringLiteral("Draft")});
        EXPECT_EQ(own(), QStringList{});
        EXPECT_EQ(lastUsed(), QStringList{}) << "also when the panel has the focus";
    }
}

TEST_F(WindowActionTest, AWindowThatVanishesDuringTheWaitIsUnchangedForStatesAndClosedForClose) {
    struct Case {
        Op operation;
        WindowRequest request;
        const char* ending;
        Clock::Duration at;
    };
    const Case cases[] = {
        {Op::toggleMinimize, WindowRequest::minimize, "window_operation_failed", 1500ms},
        {Op::setFullScreen, WindowRequest::enterFullScreen, "window_operation_failed", 500ms},
        {Op::close, WindowRequest::close, "window_state_confirmed", 20ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        SetUp();
        desktop.windowSystem.setIgnoredRequests(101, {c.request});
        const test::TimedActionRun ended =
            run(c.operation, appTarget("last-used"), {}, {}, [&](Clock::Duration at) {
                if (at == 10ms) {
                    QList<DesktopWindow> windows = desktop.windowSystem.windows();
                    windows.removeFirst();
                    desktop.windowSystem.setWindows(windows);
                }
            });
        EXPECT_EQ(ended.ending(), QString::fromUtf8(c.ending));
        EXPECT_EQ(ended.at, c.at);
    }
}

} // namespace
} // namespace mivo
