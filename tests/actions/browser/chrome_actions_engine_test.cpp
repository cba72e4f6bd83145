#include "actions/action_handlers.h"
#include "actions/browser/browser_action_run.h"
#include "actions/browser/chrome_action_errors.h"
#include "actions/browser/chrome_bridge.h"
#include "actions/browser/chrome_run_javascript_action_handler.h"
#include "actions/browser/chrome_run_javascript_script.h"
#include "actions/browser/chrome_tab_action_handlers.h"
#include "actions/browser/chrome_window_action_handlers.h"
#include "actions/browser/chrome_window_picker_presenter.h"
#include "actions/browser/chrome_window_tab_manager_action_handler.h"
#include "actions/flow/flow_action_test_support.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/rule_platform_features.h"
#include "platform/linux/linux_browser_bridge.h"
#include "platform/linux/linux_script_host.h"
#include "platform/sim/simulated_browser_bridge.h"
#include "platform/sim/simulated_platform.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Op = BrowserScriptOperation;
using Window = SimulatedBrowserBridge::Window;
using Tab = SimulatedBrowserBridge::Tab;
using TabOp = ChromeTabActionHandler::Operation;

constexpr qint64 kChromeProcess = 4242;
constexpr quint64 kChromeWindow = 0x4000001;

using test::capture;
using test::Ran;

/// A picker whose answer a test sets; it records what it was shown and closes when the token fires.
class FakePicker final : public ChromeWindowPickerPresenter {
public:
    std::optional<ChromeWindowPickerSelection> answer;
    bool waitsForStop = false;
    QList<QList<ChromeWindowSnapshot>> shown;
    int closedByStop = 0;

    QCoro::Task<std::optional<ChromeWindowPickerSelection>> choose(QList<ChromeWindowSnapshot> windows,
                                                                   QList<ChromeTabSnapshot>,
                                                                   BrowserWindowPickerBackend,
                                                                   CancellationToken token) override {
        shown.append(windows);
        if (waitsForStop) {
            co_await clock->sleep(std::chrono::hours(1), token).then([] {}, [](const std::exception&) {});
            ++closedByStop;
            co_return std::nullopt;
        }
        co_return answer;
    }
    Clock* clock = nullptr;
};

class ChromeActionsTest : public ::testing::Test {
public:
    SimulatedClock clock;
    SimulatedBrowserBridge browser{clock};
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windowSystem;
    SimulatedScriptHost scripts{clock};
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    BrowserServices services{browser, clock, workspace, windowSystem};
    test::CommonValues common = std::make_shared<QHash<QString, RuleComponentValue>>();
    CancellationSource stop;

    void SetUp() override {
        workspace.addApplication({kChromeProcess, QStringLiteral("com.google.Chrome"),
                                  QStringLiteral("/usr/share/applications/com.google.Chrome.desktop"),
                                  QStringLiteral("Google Chrome")});
    }

    /// Chrome frontmost with one desktop window at `frame`, focused.
    void showChromeWindow(QRect frame) {
        workspace.setFrontmost(kChromeProcess);
        DesktopWindow window;
        window.id = kChromeWindow;
        window.processIdentifier = kChromeProcess;
        window.title = QStringLiteral("Example - Google Chrome");
        window.frame = frame;
        windowSystem.setState({window}, kChromeWindow);
    }

    static Window chromeWindow(const char* id, qint64 tabs = 1, qint64 active = 1) {
        Window window{
            QString::fromLatin1(id), QStringLiteral("normal"), QRectF(100, 50, 800, 600), {}, active};
        for (qint64 at = 1; at <= tabs; ++at) {
            window.tabs.append({QString::fromLatin1(id) + u'-' + QString::number(at),
                                QStringLiteral("Title ") + QString::number(at),
                                QStringLiteral("https://x.test/") + QString::number(at)});
        }
        return window;
    }

    RuleActionContext context(const char* key, RuleComponentValue::Dictionary values = {}) {
        RuleActionContext made = test::flowContext(catalog, key, std::move(values), common);
        made.cancellation = stop.token();
        return made;
    }

    /// Runs the handler to its end, moving the simulated clock along.
    Ran run(const RuleActionHandler& handler, RuleActionContext made) {
        test::TaskProbe<Ran> probe(capture(handler.execute(std::move(made))));
        for (int turn = 0; turn < 600 && !probe.done(); ++turn) {
            QCoreApplication::processEvents();
            clock.advance(50ms);
        }
        EXPECT_TRUE(probe.done());
        return probe.done() ? probe.value() : Ran{};
    }
    Ran run(const RuleActionHandler& handler, const char* key, RuleComponentValue::Dictionary values = {}) {
        return run(handler, context(key, std::move(values)));
    }

    static RuleComponentValue::Dictionary url(RuleComponentValue composition) {
        return {{QStringLiteral("url"), std::move(composition)}};
    }
    static RuleComponentValue composed(std::initializer_list<RuleTextFragment> fragments) {
        return RuleTextComposition{std::vector<RuleTextFragment>(fragments)}.componentValue();
    }
    static RuleTextFragment typed(const QString& text) {
        return {RuleTextFragmentSource::customText, text, std::nullopt};
    }
    static RuleTextFragment variable(const char* key) {
        return {RuleTextFragmentSource::variable, {}, test::commonReference(key)};
    }
};

// Resolving the "url" parameter.

TEST_F(ChromeActionsTest, TheURLParameterIsResolvedTrimmedAndJudged) {
    (*common)[QStringLiteral("common.clipboard-text")] =
        RuleComponentValue::string(QStringLiteral("JavaScript:alert(1)"));
    const struct {
        const char* name;
        RuleComponentValue value;
        ChromeResolvedURLRequest expected;
    } cases[] = {
        {"host without scheme", test::customText(QStringLiteral("example.com")), {{}, 11, 1, true}},
        {"blanks around",
         test::customText(QStringLiteral("  https://x.test  ")),
         {QStringLiteral("https://x.test"), 14, 1, false}},
        {"blank", test::customText(QStringLiteral(" \n ")), {{}, 0, 1, false}},
        {"nothing", RuleComponentValue(), {{}, 0, 0, false}},
        {"typed script URL",
         test::customText(QStringLiteral("javascript:void(0)")),
         {QStringLiteral("javascript:void(0)"), 18, 1, false}},
        {"script URL from a variable", test::variableText("common.clipboard-text"), {{}, 19, 1, true}},
        {"script scheme then a variable",
         composed({typed(QStringLiteral("javascript:")), variable("common.clipboard-text")}),
         {{}, 30, 2, true}},
        {"scheme and host then a variable",
         composed({typed(QStringLiteral("https://x.test/?q=")), variable("common.clipboard-text")}),
         {QStringLiteral("https://x.test/?q=JavaScript:alert(1)"), 37, 2, false}},
        {"quotes and backslashes",
         test::customText(QStringLiteral("https://x.test/a\"b\\c")),
         {QStringLiteral("https://x.test/a\"b\\c"), 20, 1, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleActionContext made = context("action.integration.chrome.open-new-tab", url(c.value));
        EXPECT_EQ(test::runTask(resolveChromeURLRequest(made)), c.expected);
    }
}

// Open new tab.

TEST_F(ChromeActionsTest, OpenNewTabCountsTheFrontWindowsTabs) {
    browser.setWindows({chromeWindow("11", 3)});
    ChromeOpenNewTabActionHandler handler(services);
    const Ran ran = run(handler, "action.integration.chrome.open-new-tab",
                        url(test::customText(QStringLiteral(" https://x.test/a\"b\\c "))));
    ASSERT_TRUE(ran.result);
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::succeeded({QStringLiteral("chrome_new_tab_opened"), {}}));
    EXPECT_EQ(ran.at("verification", "status"), V::string(QStringLiteral("tab_created")));
    EXPECT_EQ(ran.at("target", "window"), V::string(QStringLiteral("front")));
    EXPECT_EQ(ran.at("request", "urlLength"), V::integer(20));
    ASSERT_EQ(browser.requests().size(), 1);
    EXPECT_EQ(browser.requests().first().operation, Op::openTab);
    EXPECT_EQ(browser.requests().first().windowID, std::nullopt);
    EXPECT_EQ(browser.requests().first().url, QStringLiteral("https://x.test/a\"b\\c"));
    EXPECT_EQ(browser.model().windows.first().tabs.size(), 4);
}

TEST_F(ChromeActionsTest, OpenNewTabFailures) {
    const struct {
        const char* name;
        std::function<void(ChromeActionsTest&)> setUp;
        RuleComponentValue value;
        const char* code;
        qsizetype requests;
        V tabCountBeforeReturned;
    } cases[] = {
        {"no window", [](ChromeActionsTest&) {}, RuleComponentValue(), "chrome_open_new_tab_failed", 1,
         V::boolean(false)},
        {"a tab opened meanwhile",
         [](ChromeActionsTest& t) {
             t.browser.setWindows({chromeWindow("11", 3)});
             t.browser.setAnswer(Op::openTab, BrowserScriptResult{true, true, {}, {}, {"3", "5", "t"}});
         },
         RuleComponentValue(), "chrome_open_new_tab_failed", 1, V::boolean(true)},
        {"unreadable variable", [](ChromeActionsTest&) {}, test::variableText("common.no-such-variable"),
         "chrome_open_new_tab_url_resolution_failed", 0, V::string(QStringLiteral("<absent>"))},
    };
    ChromeOpenNewTabActionHandler handler(services);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(*this);
        const qsizetype before = browser.requests().size();
        const Ran ran = run(handler, "action.integration.chrome.open-new-tab", url(c.value));
        ASSERT_TRUE(ran.code);
        EXPECT_EQ(*ran.code, QString::fromLatin1(c.code));
        EXPECT_EQ(browser.requests().size() - before, c.requests);
        EXPECT_EQ(ran.at("verification", "tabCountBeforeReturned"), c.tabCountBeforeReturned);
        browser.setAnswer(Op::openTab, std::nullopt);
    }
}

TEST_F(ChromeActionsTest, AVariableLackingItsPermissionIsNamedAndNothingIsSent) {
    browser.setWindows({chromeWindow("11")});
    RuleActionContext made = context("action.integration.chrome.open-new-tab",
                                     url(test::variableText("common.focused-window-title")));
    made.permissions.unsatisfied = [](const QList<RuleSystemPermissionRequirement>& requirements) {
        QList<RuleSystemPermissionState> states;
        for (RuleSystemPermissionRequirement requirement : requirements) {
            states.append({requirement, RuleSystemPermissionStatus::denied});
        }
        return states;
    };
    ChromeOpenNewTabActionHandler handler(services);
    const Ran ran = run(handler, made);
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_open_new_tab_url_resolution_failed"));
    EXPECT_EQ(
        ran.at("request"),
        V::object({{QStringLiteral("resolution"), V::string(QStringLiteral("permission_unavailable"))},
                   {QStringLiteral("fragmentIndex"), V::integer(0)},
                   {QStringLiteral("variableKey"), V::string(QStringLiteral("common.focused-window-title"))},
                   {QStringLiteral("permission"), V::string(QStringLiteral("accessibility"))},
                   {QStringLiteral("permissionStatus"), V::string(QStringLiteral("denied"))}}));
    EXPECT_EQ(ran.at("apiReturned"), V::string(QStringLiteral("not_called")));
    EXPECT_TRUE(browser.requests().isEmpty());
}

TEST_F(ChromeActionsTest, TheLinuxBridgeSendsNothingAndTheActionSaysWhy) {
    LinuxBrowserBridge linux{clock, {}};
    ChromeOpenNewTabActionHandler handler(BrowserServices{linux, clock, workspace, windowSystem});
    test::TaskProbe<Ran> probe(capture(handler.execute(context("action.integration.chrome.open-new-tab"))));
    // The bridge waits for an extension on the clock, then reads the installation on a worker.
    clock.advance(LinuxBrowserBridge::kExtensionWait);
    ASSERT_TRUE(test::detail::spinUntil([&] { return probe.done(); }, 5000ms));
    const Ran ran = probe.value();
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_extension_unavailable"));
    EXPECT_EQ(ran.message,
              QStringLiteral("Neither Chromium nor Google Chrome is installed: install one to let "
                             "Rules work with its windows and tabs."));
    EXPECT_EQ(ran.at("apiCalled"), V::boolean(false));
    EXPECT_EQ(ran.at("verification", "status"), V::string(QStringLiteral("extension_unavailable")));
}

// Windows.

TEST_F(ChromeActionsTest, GetCurrentWindowMatchesTheDesktopWindowWithinTwoPoints) {
    Window window = chromeWindow("11");
    window.bounds = QRectF(100, 50, 800, 600);
    browser.setWindows({window});
    ChromeGetCurrentWindowActionHandler handler(services);
    const struct {
        const char* name;
        QRect frame;
        bool resolved;
    } cases[] = {
        {"same", QRect(100, 50, 800, 600), true},
        {"two points off everywhere", QRect(102, 48, 802, 598), true},
        {"three points wider", QRect(100, 50, 803, 600), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showChromeWindow(c.frame);
        const Ran ran = run(handler, "action.integration.chrome.get-current-window");
        EXPECT_EQ(ran.at("verification", "windowBoundsReturned"), V::boolean(true));
        EXPECT_EQ(ran.at("verification", "windowVariableResolved"), V::boolean(c.resolved));
        EXPECT_EQ(ran.at("request", "activatesApplication"), V::boolean(false));
        if (!c.resolved) {
            ASSERT_TRUE(ran.code);
            EXPECT_EQ(*ran.code, QStringLiteral("chrome_get_current_window_failed"));
            EXPECT_EQ(ran.message, QStringLiteral("chrome_get_current_window_failed"));
            continue;
        }
        ASSERT_TRUE(ran.result);
        const auto& outputs = ran.result->outputs;
        EXPECT_EQ(outputs.at(QStringLiteral("action.chrome-get-current-window.window-width")),
                  RuleComponentValue::number(c.frame.width()));
        EXPECT_EQ(outputs.at(QStringLiteral("action.chrome-get-current-window.active-tab-url")),
                  RuleComponentValue::string(QStringLiteral("https://x.test/1")));
        const RuleComponentValue::Dictionary* value =
            outputs.at(QStringLiteral("action.chrome-get-current-window.window")).asDictionary();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->at(QStringLiteral("bundleID")),
                  RuleComponentValue::string(QStringLiteral("com.google.Chrome")));
    }
}

TEST_F(ChromeActionsTest, CloseCurrentWindowConfirmsTheWindowIsGone) {
    browser.setWindows({chromeWindow("11")});
    ChromeCloseCurrentWindowActionHandler handler(services);
    Ran ran = run(handler, "action.integration.chrome.close-current-window");
    ASSERT_TRUE(ran.result);
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::succeeded({QStringLiteral("chrome_current_window_closed"), {}}));
    EXPECT_TRUE(browser.model().windows.isEmpty());

    ran = run(handler, "action.integration.chrome.close-current-window");
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_close_current_window_failed"));
    EXPECT_EQ(ran.at("apiReturned", "returned"), V::string(QStringLiteral("error")));
    EXPECT_EQ(ran.at("apiReturned", "errorNumber"), V::integer(-2700));

    // Chrome refuses the request: its error number is logged, the window stays.
    browser.setWindows({chromeWindow("11")});
    browser.setScriptError(std::nullopt,
                           SimulatedBrowserBridge::ScriptError{-1743, QStringLiteral("Not authorized.")});
    ran = run(handler, "action.integration.chrome.close-current-window");
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(ran.at("apiReturned", "errorNumber"), V::integer(-1743));
    EXPECT_EQ(ran.at("verification", "windowCountBeforeReturned"), V::boolean(false));
    EXPECT_EQ(browser.model().windows.size(), 1);
}

TEST_F(ChromeActionsTest, SwitchWindowWrapsAndFailsFromChromesSideWithoutWindows) {
    const struct {
        const char* name;
        ChromeSelectWindowActionHandler::Direction direction;
        const char* front;
        const char* selected;
    } cases[] = {
        {"next from the last", ChromeSelectWindowActionHandler::Direction::next, "13", "11"},
        {"previous from the first", ChromeSelectWindowActionHandler::Direction::previous, "11", "13"},
        {"next from the middle", ChromeSelectWindowActionHandler::Direction::next, "12", "13"},
    };
    showChromeWindow(QRect(0, 0, 800, 600));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser.setWindows({chromeWindow("11"), chromeWindow("12"), chromeWindow("13")});
        browser.model().frontWindowID = QString::fromLatin1(c.front);
        ChromeSelectWindowActionHandler handler(c.direction, services);
        const Ran ran = run(handler, handler.componentKey().rawValue().toLatin1().constData());
        ASSERT_TRUE(ran.result) << ran.code.value_or(QString()).toStdString();
        EXPECT_EQ(browser.model().frontWindowID, QString::fromLatin1(c.selected));
        EXPECT_EQ(ran.at("windowCount"), V::integer(3));
        const auto raised =
            std::find_if(browser.requests().rbegin(), browser.requests().rend(),
                         [](const BrowserScriptRequest& r) { return r.operation == Op::raiseWindow; });
        ASSERT_NE(raised, browser.requests().rend());
        EXPECT_EQ(raised->windowID, QString::fromLatin1(c.selected));
    }

    browser.setWindows({});
    ChromeSelectWindowActionHandler handler(ChromeSelectWindowActionHandler::Direction::next, services);
    const Ran ran = run(handler, "action.integration.chrome.switch-next-window");
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_select_window_failed"));
    EXPECT_EQ(ran.at("windowCount"), V::integer(0));
    EXPECT_EQ(browser.operations().last(), Op::reportNoWindow);
    EXPECT_EQ(ran.at("apiReturned", "errorNumber"), V::integer(-2700));
}

TEST_F(ChromeActionsTest, AWindowIdThatIsNotDigitsIsNeverSent) {
    browser.setAnswer(
        Op::listWindows,
        BrowserScriptResult{true, true, {}, {}, {"1 or 2", "1", "T", "https://x.test", "true"}});
    ChromeSelectWindowActionHandler handler(ChromeSelectWindowActionHandler::Direction::next, services);
    const Ran ran = run(handler, "action.integration.chrome.switch-next-window");
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_select_window_failed"));
    EXPECT_EQ(ran.at("apiCalled"), V::boolean(false));
    EXPECT_EQ(browser.operations(), QList<Op>{Op::listWindows});

    const BrowserScriptResult closed =
        test::runTask(closeChromeTab(services, QStringLiteral("1 or 2"), 1, {}));
    EXPECT_FALSE(closed.apiCalled);
    EXPECT_EQ(browser.operations(), QList<Op>{Op::listWindows});
}

TEST_F(ChromeActionsTest, OpenNewWindowChecksModeAndFront) {
    showChromeWindow(QRect(0, 0, 800, 600));
    ChromeOpenNewWindowActionHandler handler(services);
    const auto values = [](RuleComponentValue mode, RuleComponentValue address = RuleComponentValue()) {
        return RuleComponentValue::Dictionary{{QStringLiteral("windowMode"), std::move(mode)},
                                              {QStringLiteral("url"), std::move(address)}};
    };
    Ran ran = run(handler, "action.integration.chrome.open-new-window",
                  values(RuleComponentValue::string(QStringLiteral("incognito")),
                         test::customText(QStringLiteral("   "))));
    ASSERT_TRUE(ran.result) << ran.code.value_or(QString()).toStdString();
    EXPECT_EQ(ran.at("request", "hasURL"), V::boolean(false));
    EXPECT_EQ(ran.at("request", "invalidURLIgnored"), V::boolean(false));
    EXPECT_EQ(browser.model().windows.last().mode, QStringLiteral("incognito"));
    EXPECT_EQ(browser.operations(), (QList<Op>{Op::openWindow, Op::readWindowMode, Op::readFrontWindowID}));
    EXPECT_TRUE(browser.requests().first().activates);

    const qsizetype sent = browser.requests().size();
    ran = run(handler, "action.integration.chrome.open-new-window",
              values(RuleComponentValue::string(QStringLiteral("Incognito"))));
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_open_new_window_invalid_mode"));
    EXPECT_EQ(ran.at("request", "windowMode"), V::string(QStringLiteral("invalid")));
    EXPECT_EQ(browser.requests().size(), sent);

    browser.setAnswer(Op::readWindowMode, BrowserScriptResult{true, true, {}, {}, {"normal"}});
    ran = run(handler, "action.integration.chrome.open-new-window",
              values(RuleComponentValue::string(QStringLiteral("incognito"))));
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_open_new_window_failed"));
    EXPECT_EQ(ran.at("verification", "createdWindowModeMatched"), V::boolean(false));
    browser.setAnswer(Op::readWindowMode, std::nullopt);

    // Chrome opens the window but another application stays in front: five tries, then failure.
    workspace.setFrontmost(std::nullopt);
    const qsizetype tried = browser.requests().size();
    ran = run(handler, "action.integration.chrome.open-new-window",
              values(RuleComponentValue::string(QStringLiteral("normal"))));
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(ran.at("verification", "windowVariableResolved"), V::boolean(false));
    EXPECT_EQ(browser.operations().mid(tried).count(Op::readFrontWindowID), 5);
}

// Tabs.

TEST_F(ChromeActionsTest, TabActionsOnTheFrontWindow) {
    const struct {
        const char* name;
        TabOp operation;
        qint64 tabs;
        qint64 active;
        const char* reason;
        qint64 activeAfter;
        qsizetype windowsAfter;
    } cases[] = {
        {"next wraps to the first", TabOp::selectNext, 3, 3, "chrome_tab_selected", 1, 1},
        {"previous wraps to the last", TabOp::selectPrevious, 3, 1, "chrome_tab_selected", 3, 1},
        {"next with one tab", TabOp::selectNext, 1, 1, "chrome_tab_selected", 1, 1},
        {"read", TabOp::getCurrent, 2, 2, "chrome_current_tab_read", 2, 1},
        {"reload", TabOp::reloadCurrent, 2, 2, "chrome_current_tab_reload_requested", 2, 1},
        {"close one of two", TabOp::closeCurrent, 2, 2, "chrome_current_tab_closed", 1, 1},
        {"close the last tab closes the window", TabOp::closeCurrent, 1, 1, "chrome_current_tab_closed", 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser.setWindows({chromeWindow("11", c.tabs, c.active)});
        ChromeTabActionHandler handler(c.operation, services);
        const Ran ran = run(handler, handler.componentKey().rawValue().toLatin1().constData());
        ASSERT_TRUE(ran.result) << ran.code.value_or(QString()).toStdString();
        EXPECT_EQ(ran.result->outcome, RuleActionOutcome::succeeded({QString::fromLatin1(c.reason), {}}));
        EXPECT_EQ(ran.at("request", "activatesApplication"), V::boolean(false));
        EXPECT_EQ(browser.model().windows.size(), c.windowsAfter);
        if (c.windowsAfter > 0) {
            EXPECT_EQ(browser.model().windows.first().activeTabIndex, c.activeAfter);
        }
    }
    browser.setWindows({chromeWindow("11", 3, 3)});
    const Ran next =
        run(ChromeTabActionHandler(TabOp::selectNext, services), "action.integration.chrome.select-next-tab");
    ASSERT_TRUE(next.result);
    EXPECT_EQ(next.result->outputs.at(QStringLiteral("action.chrome-select-next-tab.active-tab-title")),
              RuleComponentValue::string(QStringLiteral("Title 1")));
}

TEST_F(ChromeActionsTest, TabActionFailures) {
    const struct {
        const char* name;
        TabOp operation;
        std::optional<BrowserScriptResult> answer;
        const char* code;
        const char* status;
    } cases[] = {
        {"next without windows", TabOp::selectNext, std::nullopt, "chrome_select_next_tab_failed",
         "tab_not_confirmed_selected"},
        {"previous without windows", TabOp::selectPrevious, std::nullopt, "chrome_select_previous_tab_failed",
         "tab_not_confirmed_selected"},
        {"read without windows", TabOp::getCurrent, std::nullopt, "chrome_get_current_tab_failed",
         "current_tab_not_confirmed"},
        {"the tab changed while it was read", TabOp::getCurrent,
         BrowserScriptResult{true, true, {}, {}, {"T", "U", "true", "false", "true"}},
         "chrome_get_current_tab_failed", "current_tab_not_confirmed"},
        {"the active tab changed during reload", TabOp::reloadCurrent,
         BrowserScriptResult{true, true, {}, {}, {"reload_requested", "false"}},
         "chrome_reload_current_tab_failed", "reload_request_not_confirmed"},
        {"the window stayed after its last tab", TabOp::closeCurrent,
         BrowserScriptResult{true, true, {}, {}, {"1", "0", "true"}}, "chrome_close_current_tab_failed",
         "tab_not_confirmed_closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser.setWindows({});
        ChromeTabActionHandler handler(c.operation, services);
        for (Op each :
             {Op::selectAdjacentTab, Op::readActiveTab, Op::reloadFrontActiveTab, Op::closeFrontActiveTab}) {
            browser.setAnswer(each, c.answer);
        }
        const Ran ran = run(handler, handler.componentKey().rawValue().toLatin1().constData());
        ASSERT_TRUE(ran.code);
        EXPECT_EQ(*ran.code, QString::fromLatin1(c.code));
        EXPECT_EQ(ran.message, QString::fromLatin1(c.code));
        EXPECT_EQ(ran.at("verification", "status"), V::string(QString::fromLatin1(c.status)));
        if (!c.answer) {
            EXPECT_EQ(ran.at("apiReturned", "errorNumber"), V::integer(-2700));
        }
    }
}

TEST_F(ChromeActionsTest, NavigateReadsTheURLBackWithoutDecidingByIt) {
    const struct {
        const char* name;
        QString typed;
        std::function<QString(const QString&)> readback;
        bool matches;
    } cases[] = {
        {"lower-cased with a slash", QStringLiteral("HTTPS://X.TEST"),
         [](const QString&) { return QStringLiteral("https://x.test/"); }, true},
        {"a redirect", QStringLiteral("https://x.test/a"),
         [](const QString&) { return QStringLiteral("https://y.test/"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser.setWindows({chromeWindow("11")});
        browser.setURLReadback(c.readback);
        ChromeTabActionHandler handler(TabOp::navigateCurrent, services);
        const Ran ran =
            run(handler, "action.integration.chrome.navigate-current-tab", url(test::customText(c.typed)));
        ASSERT_TRUE(ran.result);
        EXPECT_EQ(ran.at("verification", "urlReadbackMatchesRequest"), V::boolean(c.matches));
        EXPECT_EQ(ran.at("request", "scheme"), V::string(QStringLiteral("https")));
        EXPECT_EQ(browser.requests().last().url, c.typed);
    }
    const qsizetype sent = browser.requests().size();
    const Ran ran = run(ChromeTabActionHandler(TabOp::navigateCurrent, services),
                        "action.integration.chrome.navigate-current-tab",
                        url(test::customText(QStringLiteral("x.test"))));
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_navigate_current_tab_invalid_url"));
    EXPECT_EQ(ran.at("request", "validAbsoluteURL"), V::boolean(false));
    EXPECT_EQ(browser.requests().size(), sent);
}

TEST_F(ChromeActionsTest, AStopWhileAnAnswerIsPendingEndsTheActionAtOnce) {
    browser.setWindows({chromeWindow("11", 2)});
    browser.setAnswerDelay(10s);
    ChromeTabActionHandler handler(TabOp::closeCurrent, services);
    test::TaskProbe<Ran> probe(
        capture(handler.execute(context("action.integration.chrome.close-current-tab"))));
    clock.advance(1s);
    ASSERT_FALSE(probe.done());
    stop.cancel();
    ASSERT_TRUE(probe.done());
    EXPECT_TRUE(probe.value().cancelled);
    EXPECT_EQ(browser.operations(), QList<Op>{Op::closeFrontActiveTab});
    clock.advance(10s);
    // The script that was sent still takes effect.
    EXPECT_EQ(browser.model().windows.first().tabs.size(), 1);
}

// Run JavaScript.

class ChromeJavaScriptTest : public ChromeActionsTest {
protected:
    ChromeRunJavaScriptActionHandler handler{std::make_shared<RuleActionProcessRunner>(clock, scripts)};

    static RuleComponentValue::Dictionary
    values(RuleComponentValue script, RuleComponentValue timeout = RuleComponentValue::integer(5)) {
        return {{QStringLiteral("script"), std::move(script)},
                {QStringLiteral("timeout"), std::move(timeout)}};
    }
    void answer(int status, QByteArray output) {
        scripts.setRunOutput({QStringLiteral("/usr/bin/osascript"),
                              77,
                              status,
                              QStringLiteral("exit"),
                              std::move(output),
                              {}});
    }
    Ran runScript(RuleComponentValue script, RuleComponentValue timeout = RuleComponentValue::integer(5)) {
        return run(handler, "action.integration.chrome.run-java-script",
                   values(std::move(script), std::move(timeout)));
    }
};

TEST_F(ChromeJavaScriptTest, TheScriptReachesTheHostAsTheEnvelopesOneArgument) {
    (*common)[QStringLiteral("common.clipboard-text")] =
        RuleComponentValue::string(QStringLiteral("\"); alert(1); (\""));
    answer(0, "{\"status\":\"success\",\"result\":\"ok\"}\n");
    const Ran ran =
        runScript(composed({typed(QStringLiteral("document.title = ")), variable("common.clipboard-text")}));
    ASSERT_TRUE(ran.result) << ran.code.value_or(QString()).toStdString();
    EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.chrome-run-javascript.result")),
              RuleComponentValue::string(QStringLiteral("ok")));
    ASSERT_EQ(scripts.runs().size(), 1);
    const SimulatedScriptHost::Run& sent = scripts.runs().first();
    EXPECT_EQ(sent.script, chrome_scripts::runJavaScript());
    ASSERT_EQ(sent.arguments.size(), 1);
    const QString envelope = sent.arguments.first();
    const qsizetype start = envelope.indexOf(QStringLiteral("atob(\"")) + 6;
    const QString encoded = envelope.mid(start, envelope.indexOf(u'"', start) - start);
    const QString source = QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1()));
    EXPECT_EQ(source, QStringLiteral("document.title = \"\\\"); alert(1); (\\\"\""));
    EXPECT_EQ(ran.at("request", "scriptLength"), V::integer(source.size()));
    EXPECT_EQ(ran.at("verification", "resultLength"), V::integer(2));
}

TEST_F(ChromeJavaScriptTest, WhatTheEnvelopeAnswersDecidesTheOutcome) {
    const struct {
        const char* name;
        int status;
        QByteArray output;
        const char* code;
        const char* verification;
        const char* message;
    } cases[] = {
        {"undefined", 0, "{\"status\":\"success\"}", nullptr, "javascript_result_returned", nullptr},
        {"threw", 0, "{\"status\":\"error\",\"errorName\":\"TypeError\"}", "chrome_javascript_failed",
         "javascript_threw", "The JavaScript failed with TypeError."},
        {"too large", 0, "{\"status\":\"result_too_large\"}", "chrome_javascript_result_too_large",
         "result_too_large", "The JavaScript result exceeded 1000 characters."},
        {"not JSON", 0, "ok", "chrome_javascript_result_unavailable", "response_invalid", nullptr},
        {"over the output limit", 0, QByteArray(16385, 'a'), "chrome_javascript_result_unavailable",
         "result_unavailable", nullptr},
        {"unknown status", 0, "{\"status\":\"maybe\"}", "chrome_javascript_result_unavailable",
         "response_status_invalid", nullptr},
        {"refused by Chrome", 1, "", "chrome_javascript_execution_failed", "javascript_not_executed",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.status, c.output);
        const Ran ran = runScript(test::customText(QStringLiteral("void 0")));
        EXPECT_EQ(ran.at("verification", "status"), V::string(QString::fromLatin1(c.verification)));
        if (c.code == nullptr) {
            ASSERT_TRUE(ran.result);
            EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.chrome-run-javascript.result")),
                      RuleComponentValue::string({}));
            continue;
        }
        ASSERT_TRUE(ran.code);
        EXPECT_EQ(*ran.code, QString::fromLatin1(c.code));
        if (c.message != nullptr) {
            EXPECT_EQ(ran.message, QString::fromLatin1(c.message));
        }
    }
}

TEST_F(ChromeJavaScriptTest, InputsAndTheHostsFailures) {
    Ran ran = runScript(test::customText(QStringLiteral(" \n ")));
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_javascript_empty"));
    for (const auto& [timeout, logged] : {std::pair{RuleComponentValue::integer(0), V::integer(0)},
                                          std::pair{RuleComponentValue::integer(121), V::integer(121)},
                                          std::pair{RuleComponentValue::number(2.5), V::null()}}) {
        ran = runScript(test::customText(QStringLiteral("1")), timeout);
        ASSERT_TRUE(ran.code);
        EXPECT_EQ(*ran.code, QStringLiteral("chrome_javascript_timeout_invalid"));
        EXPECT_EQ(ran.at("request", "timeoutSeconds"), logged);
    }
    EXPECT_TRUE(scripts.runs().isEmpty());

    answer(0, "{\"status\":\"success\"}");
    scripts.setRunDuration(6s);
    ran = runScript(test::customText(QStringLiteral("while (true) {}")));
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_javascript_timed_out"));
    EXPECT_EQ(ran.message, QStringLiteral("The JavaScript execution timed out after 5.0 seconds."));
    EXPECT_EQ(ran.at("apiReturned"), V::string(QStringLiteral("timed_out")));

    LinuxScriptHost linux;
    ChromeRunJavaScriptActionHandler onLinux{std::make_shared<RuleActionProcessRunner>(clock, linux)};
    ran = run(onLinux, "action.integration.chrome.run-java-script",
              values(test::customText(QStringLiteral("1"))));
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_javascript_process_failed"));
    EXPECT_EQ(ran.at("apiCalled"), V::boolean(false));
}

// The window and tab manager.

class ChromeManagerTest : public ChromeActionsTest {
protected:
    FakePicker picker;
    ChromeOpenWindowAndTabManagerActionHandler handler{services, picker};

    Ran runManager() { return run(handler, "action.integration.chrome.show-window-and-tab-manager"); }
};

TEST_F(ChromeManagerTest, TheChoiceComesToTheFront) {
    showChromeWindow(QRect(0, 0, 800, 600));
    const struct {
        const char* name;
        ChromeWindowPickerSelection choice;
        const char* reason;
        const char* title;
    } cases[] = {
        {"the front window", {QStringLiteral("11"), std::nullopt}, "chrome_window_selected", "Title 1"},
        {"a tab of a background window", {QStringLiteral("12"), 3}, "chrome_tab_selected", "Title 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser.setWindows({chromeWindow("11", 2), chromeWindow("12", 3)});
        picker.answer = c.choice;
        const Ran ran = runManager();
        ASSERT_TRUE(ran.result) << ran.code.value_or(QString()).toStdString();
        EXPECT_EQ(ran.result->outcome, RuleActionOutcome::succeeded({QString::fromLatin1(c.reason), {}}));
        EXPECT_EQ(ran.result->outputs.at(
                      QStringLiteral("action.chrome-open-window-and-tab-manager.active-tab-title")),
                  RuleComponentValue::string(QString::fromLatin1(c.title)));
        EXPECT_EQ(browser.model().frontWindowID, c.choice.windowID);
        EXPECT_EQ(ran.at("apiReturned"),
                  V::object({{QStringLiteral("api"), V::string(QStringLiteral("BrowserBridge.execute"))},
                             {QStringLiteral("returned"), V::string(QStringLiteral("success"))}}));
        EXPECT_EQ(picker.shown.last().size(), 2);
    }
}

TEST_F(ChromeManagerTest, DismissalClosedWindowsAndBadSnapshots) {
    browser.setWindows({chromeWindow("11", 2)});
    picker.answer = std::nullopt;
    Ran ran = runManager();
    ASSERT_TRUE(ran.result);
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::cancelled({QStringLiteral("chrome_window_selection_cancelled"), {}}));
    EXPECT_EQ(ran.at("apiCalled"), V::boolean(false));
    EXPECT_TRUE(ran.result->outputs.empty());

    // The chosen window was closed before the choice was confirmed.
    picker.answer = ChromeWindowPickerSelection{QStringLiteral("99"), std::nullopt};
    ran = runManager();
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_window_tab_manager_selection_failed"));
    EXPECT_EQ(ran.at("apiReturned", "returned"), V::string(QStringLiteral("error")));
    EXPECT_EQ(ran.at("request", "selection"), V::string(QStringLiteral("window")));

    const int shown = picker.shown.size();
    browser.setAnswer(Op::listWindows,
                      BrowserScriptResult{true, true, {}, {}, {"11", "1", "T", "U", "true", "12"}});
    ran = runManager();
    ASSERT_TRUE(ran.code);
    EXPECT_EQ(*ran.code, QStringLiteral("chrome_window_tab_manager_snapshot_failed"));
    EXPECT_EQ(ran.at("verification", "status"), V::string(QStringLiteral("snapshot_parse_failed")));
    EXPECT_EQ(picker.shown.size(), shown);
}

TEST_F(ChromeManagerTest, AStopWhileThePickerIsUpClosesItAndIsTheStop) {
    browser.setWindows({chromeWindow("11")});
    picker.waitsForStop = true;
    picker.clock = &clock;
    test::TaskProbe<Ran> probe(
        capture(handler.execute(context("action.integration.chrome.show-window-and-tab-manager"))));
    clock.advance(1s);
    ASSERT_FALSE(probe.done());
    stop.cancel();
    ASSERT_TRUE(probe.done());
    EXPECT_TRUE(probe.value().cancelled);
    EXPECT_EQ(picker.closedByStop, 1);
}

TEST_F(ChromeManagerTest, TheManagerIsRegisteredOnlyWithAPicker) {
    SimulatedPlatform sim;
    const auto registry = [&](const ActionFeedbackViews& views) {
        return RuleActionRegistry(makeActionHandlers(sim.platform, views), catalog, {}, {});
    };
    const RuleComponentKey manager(QStringLiteral("action.integration.chrome.show-window-and-tab-manager"));
    const RuleActionRegistry bare = registry({});
    EXPECT_NE(bare.handler(RuleComponentKey(QStringLiteral("action.integration.chrome.run-java-script"))),
              nullptr);
    EXPECT_NE(bare.handler(RuleComponentKey(QStringLiteral("action.integration.chrome.close-current-tab"))),
              nullptr);
    try {
        bare.handler(manager);
        ADD_FAILURE() << "no manager expected without a picker";
    } catch (const RuleActionExecutionError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("action_handler_unavailable"));
    }
    const RuleActionRegistry full = registry({.browserPicker = &picker});
    EXPECT_NE(full.handler(manager), nullptr);
    int chrome = 0;
    for (const auto& [key, handler] : full.handlersByKey()) {
        chrome += key.rawValue().startsWith(QStringLiteral("action.integration.chrome.")) ? 1 : 0;
    }
    EXPECT_EQ(chrome, 14);
}

TEST_F(ChromeActionsTest, TabsOfManyWindowsLoadTogetherAndKeepTheWindowsOrder) {
    browser.setWindows({chromeWindow("11", 2), chromeWindow("12", 1), chromeWindow("13", 3)});
    const ChromeWindowSnapshotList list = test::runTask(loadChromeWindowSnapshots(services, {}));
    ASSERT_EQ(list.windows.size(), 3);
    browser.setAnswerDelay(1s);
    test::TaskProbe<QList<ChromeTabSnapshot>> probe(
        loadChromeTabSnapshotsForWindows(services, list.windows, {}));
    // Every window's script is under way before the first answer.
    EXPECT_EQ(browser.operations().count(Op::listTabs), 3);
    clock.advance(1s);
    ASSERT_TRUE(probe.done());
    QStringList ids;
    for (const ChromeTabSnapshot& tab : probe.value()) {
        ids << tab.windowID + u':' + QString::number(tab.index);
    }
    EXPECT_EQ(ids, QStringList({"11:1", "11:2", "12:1", "13:1", "13:2", "13:3"}));
}

} // namespace
} // namespace mivo
