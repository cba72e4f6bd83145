#include "actions/action_handlers.h"
#include "actions/browser/browser_action_run.h"
#include "actions/browser/chrome_window_picker_presenter.h"
#include "actions/browser/safari_action_handler.h"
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
using Kind = SafariActionOperation::Kind;

constexpr qint64 kSafariProcess = 5151;
constexpr quint64 kSafariDesktopWindow = 0x5000001;
constexpr auto kSafari = BrowserKind::safari;

using test::capture;
using test::Ran;

/// A picker whose answer a test sets; it can stay open until the run's token fires.
class FakePicker final : public ChromeWindowPickerPresenter {
public:
    std::optional<ChromeWindowPickerSelection> answer;
    bool waitsForStop = false;
    Clock* clock = nullptr;
    QList<BrowserWindowPickerBackend> shownFor;
    int closedByStop = 0;
    /// Runs while the picker is up (the user closing a window meanwhile).
    std::function<void()> whileOpen;

    QCoro::Task<std::optional<ChromeWindowPickerSelection>> choose(QList<ChromeWindowSnapshot>,
                                                                   QList<ChromeTabSnapshot>,
                                                                   BrowserWindowPickerBackend backend,
                                                                   CancellationToken token) override {
        shownFor.append(backend);
        if (whileOpen) {
            whileOpen();
        }
        if (waitsForStop) {
            co_await clock->sleep(std::chrono::hours(1), token).then([] {}, [](const std::exception&) {});
            ++closedByStop;
            co_return std::nullopt;
        }
        co_return answer;
    }
};

class SafariActionsTest : public ::testing::Test {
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
    std::shared_ptr<RuleActionProcessRunner> processes =
        std::make_shared<RuleActionProcessRunner>(clock, scripts);
    test::CommonValues common = std::make_shared<QHash<QString, RuleComponentValue>>();
    CancellationSource stop;
    FakePicker picker;

    void SetUp() override {
        workspace.addApplication({kSafariProcess, QStringLiteral("com.apple.Safari"),
                                  QStringLiteral("/usr/share/applications/com.apple.Safari.desktop"),
                                  QStringLiteral("Safari")});
        picker.clock = &clock;
    }

    /// Safari frontmost with one focused desktop window at `frame`.
    void showSafariWindow(QRect frame) {
        workspace.setFrontmost(kSafariProcess);
        DesktopWindow window;
        window.id = kSafariDesktopWindow;
        window.processIdentifier = kSafariProcess;
        window.title = QStringLiteral("Example");
        window.frame = frame;
        windowSystem.setState({window}, kSafariDesktopWindow);
    }

    static Window safariWindow(const char* id, qint64 tabs = 1, qint64 active = 1) {
        Window window{
            QString::fromLatin1(id), QStringLiteral("normal"), QRectF(100, 50, 800, 600), {}, active};
        for (qint64 at = 1; at <= tabs; ++at) {
            window.tabs.append({QString(), QStringLiteral("Title ") + QString::number(at),
                                QStringLiteral("https://x.test/") + QString::number(at)});
        }
        return window;
    }

    SafariActionHandler handler(const char* key) {
        const RuleComponentKey wanted(QStringLiteral("action.integration.safari.") +
                                      QString::fromLatin1(key));
        if (wanted == SafariActionHandler::windowAndTabManagerKey()) {
            return SafariActionHandler(wanted, {Kind::openWindowAndTabManager}, services, processes, &picker);
        }
        for (const auto& [registered, operation] : SafariActionHandler::registrations()) {
            if (registered == wanted) {
                return SafariActionHandler(registered, operation, services, processes, &picker);
            }
        }
        ADD_FAILURE() << "no Safari key " << key;
        return SafariActionHandler(wanted, {}, services, processes);
    }

    RuleActionContext context(const RuleComponentKey& key, RuleComponentValue::Dictionary values = {}) {
        const QByteArray name = key.rawValue().toLatin1();
        RuleActionContext made = test::flowContext(catalog, name.constData(), std::move(values), common);
        made.cancellation = stop.token();
        return made;
    }

    Ran run(const SafariActionHandler& handler, RuleComponentValue::Dictionary values = {}) {
        test::TaskProbe<Ran> probe(
            capture(handler.execute(context(handler.componentKey(), std::move(values)))));
        for (int turn = 0; turn < 600 && !probe.done(); ++turn) {
            QCoreApplication::processEvents();
            clock.advance(50ms);
        }
        EXPECT_TRUE(probe.done());
        return probe.done() ? probe.value() : Ran{};
    }
    Ran run(const char* key, RuleComponentValue::Dictionary values = {}) {
        return run(handler(key), std::move(values));
    }

    static RuleComponentValue::Dictionary url(RuleComponentValue composition) {
        return {{QStringLiteral("url"), std::move(composition)}};
    }
    static RuleTextFragment typed(const QString& text) {
        return {RuleTextFragmentSource::customText, text, std::nullopt};
    }
    static RuleTextFragment variable(const char* key) {
        return {RuleTextFragmentSource::variable, {}, test::commonReference(key)};
    }
    static RuleComponentValue composed(std::initializer_list<RuleTextFragment> fragments) {
        return RuleTextComposition{std::vector<RuleTextFragment>(fragments)}.componentValue();
    }
};

// Dispatch.

TEST_F(SafariActionsTest, EveryKeyReachesItsOperation) {
    const struct {
        const char* key;
        std::optional<Op> first;
    } cases[] = {
        {"open-new-window", Op::openWindow},
        {"switch-next-window", Op::listWindows},
        {"switch-previous-window", Op::listWindows},
        {"show-window-and-tab-manager", Op::listWindows},
        {"get-current-window", Op::readFrontWindow},
        {"close-current-window", Op::closeFrontWindow},
        {"open-new-tab", Op::openTab},
        {"close-current-tab", Op::closeFrontActiveTab},
        {"reload-current-tab", Op::reloadFrontActiveTab},
        {"navigate-current-tab", Op::navigateActiveTab},
        {"select-next-tab", Op::selectAdjacentTab},
        {"select-previous-tab", Op::selectAdjacentTab},
        {"get-current-tab", Op::readActiveTab},
        {"run-java-script", std::nullopt},
    };
    EXPECT_EQ(SafariActionHandler::registrations().size() + 1, std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        browser.setWindows({safariWindow("11", 2), safariWindow("12")}, kSafari);
        const qsizetype sentBefore = browser.requests().size();
        const qsizetype runsBefore = scripts.runs().size();
        run(c.key, {{QStringLiteral("url"), test::customText(QStringLiteral("https://example.com/"))},
                    {QStringLiteral("script"), test::customText(QStringLiteral("1"))},
                    {QStringLiteral("timeout"), RuleComponentValue::number(5)}});
        if (c.first) {
            ASSERT_GT(browser.requests().size(), sentBefore);
            const BrowserScriptRequest& sent = browser.requests()[sentBefore];
            EXPECT_EQ(sent.operation, *c.first);
            EXPECT_EQ(sent.browser, kSafari);
            EXPECT_EQ(scripts.runs().size(), runsBefore);
        } else {
            EXPECT_EQ(browser.requests().size(), sentBefore);
            EXPECT_EQ(scripts.runs().size(), runsBefore + 1);
        }
    }
}

TEST_F(SafariActionsTest, ACancelledRunSendsNothing) {
    browser.setWindows({safariWindow("11")}, kSafari);
    stop.cancel();
    for (const auto& [key, operation] : SafariActionHandler::registrations()) {
        SCOPED_TRACE(key.rawValue().toStdString());
        const Ran ran = run(SafariActionHandler(key, operation, services, processes, &picker),
                            {{QStringLiteral("url"), test::customText(QStringLiteral("https://a.test/"))}});
        EXPECT_TRUE(ran.cancelled);
    }
    EXPECT_TRUE(browser.requests().isEmpty());
    EXPECT_TRUE(scripts.runs().isEmpty());
}

TEST_F(SafariActionsTest, AFailedScriptFailsWithTheOperationsCode) {
    browser.setWindows({safariWindow("11", 2), safariWindow("12")}, kSafari);
    browser.setScriptError(std::nullopt,
                           SimulatedBrowserBridge::ScriptError{-1728, QStringLiteral("Can't get it.")});
    const struct {
        const char* key;
        const char* code;
        bool scriptResult;
    } cases[] = {
        {"open-new-window", "safari_open_new_window_failed", true},
        {"switch-next-window", "safari_switch_window_failed", false},
        {"get-current-window", "safari_get_current_window_failed", true},
        {"close-current-window", "safari_close_current_window_failed", true},
        {"open-new-tab", "safari_open_new_tab_failed", true},
        {"close-current-tab", "safari_close_current_tab_failed", true},
        {"reload-current-tab", "safari_reload_current_tab_failed", true},
        {"navigate-current-tab", "safari_navigate_tab_failed", true},
        {"select-next-tab", "safari_select_tab_failed", true},
        {"select-previous-tab", "safari_select_tab_failed", true},
        {"get-current-tab", "safari_get_current_tab_failed", true},
        {"show-window-and-tab-manager", "safari_window_tab_manager_failed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Ran ran = run(c.key, url(test::customText(QStringLiteral("https://example.com/"))));
        EXPECT_EQ(ran.failure(), QString::fromLatin1(c.code));
        EXPECT_EQ(ran.message, QString::fromLatin1(c.code));
        EXPECT_EQ(ran.at("apiCalled"), V::boolean(c.scriptResult));
        EXPECT_EQ(ran.at("apiReturned", "errorNumber"), c.scriptResult ? V::integer(-1728) : V::null());
        EXPECT_EQ(ran.at("target", "bundleIdentifier"), V::string(QStringLiteral("com.apple.Safari")));
    }
    const Ran manager = run("show-window-and-tab-manager");
    EXPECT_EQ(manager.at("verification", "status"), V::string(QStringLiteral("snapshot_failed")));
    EXPECT_TRUE(picker.shownFor.isEmpty());
}

// Window actions.

TEST_F(SafariActionsTest, SwitchingWindowsWrapsAndIsVerified) {
    showSafariWindow(QRect(10, 20, 800, 600));
    const struct {
        const char* name;
        const char* key;
        QList<Window> windows;
        std::optional<QString> front;
        const char* selected;
    } cases[] = {
        {"next from the front", "switch-next-window", {safariWindow("11"), safariWindow("12")}, "11", "12"},
        {"next from the last", "switch-next-window", {safariWindow("11"), safariWindow("12")}, "12", "11"},
        {"previous from the first",
         "switch-previous-window",
         {safariWindow("11"), safariWindow("12"), safariWindow("13")},
         "11",
         "13"},
        {"one window", "switch-next-window", {safariWindow("11")}, "11", "11"},
        {"none in front", "switch-next-window", {safariWindow("11"), safariWindow("12")}, "99", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        browser.setWindows(c.windows, kSafari);
        browser.model(kSafari).frontWindowID = c.front;
        const qsizetype before = browser.requests().size();
        const Ran ran = run(c.key);
        ASSERT_TRUE(ran.result) << ran.failure().toStdString();
        EXPECT_EQ(browser.requests()[before + 1].operation, Op::selectWindow);
        EXPECT_EQ(browser.requests()[before + 1].windowID, QString::fromLatin1(c.selected));
        EXPECT_EQ(ran.result->outcome,
                  RuleActionOutcome::succeeded({QStringLiteral("safari_switch_window_completed"), {}}));
    }
    browser.setWindows({}, kSafari);
    const Ran none = run("switch-next-window");
    EXPECT_EQ(none.failure(), QStringLiteral("safari_switch_window_failed"));
    EXPECT_EQ(none.at("apiCalled"), V::boolean(false));
    EXPECT_EQ(none.at("apiReturned", "returned"), V::string(QStringLiteral("error")));
}

TEST_F(SafariActionsTest, OpenGetAndCloseTheCurrentWindow) {
    showSafariWindow(QRect(100, 50, 800, 600));
    browser.setWindows({safariWindow("11")}, kSafari);
    Ran ran = run("open-new-window", url(test::customText(QStringLiteral("example.com"))));
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    // A text without a scheme opens Safari's default page.
    EXPECT_EQ(browser.requests().first().url, std::nullopt);
    EXPECT_TRUE(ran.result->outputs.contains(QStringLiteral("action.safari-open-new-window.window")));

    browser.setWindows({safariWindow("11")}, kSafari);
    ran = run("get-current-window");
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.safari-get-current-window.window-width")),
              RuleComponentValue::number(800));
    EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.safari-get-current-window.active-tab-title")),
              RuleComponentValue::string(QStringLiteral("Title 1")));
    // Three points off in one dimension: no match.
    showSafariWindow(QRect(100, 50, 803, 600));
    EXPECT_EQ(run("get-current-window").failure(), QStringLiteral("safari_get_current_window_failed"));

    ran = run("close-current-window");
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    EXPECT_TRUE(browser.model(kSafari).windows.isEmpty());
    EXPECT_EQ(run("close-current-window").failure(), QStringLiteral("safari_close_current_window_failed"));
}

TEST_F(SafariActionsTest, AnUnresolvableURLSendsNothing) {
    browser.setWindows({safariWindow("11")}, kSafari);
    for (const char* key : {"open-new-window", "open-new-tab", "navigate-current-tab"}) {
        SCOPED_TRACE(key);
        const Ran ran = run(key, url(test::variableText("common.no-such-variable")));
        EXPECT_EQ(ran.failure(), QStringLiteral("safari_url_resolution_failed"));
        EXPECT_EQ(ran.at("operation"), V::string(QStringLiteral("safari_url_resolution")));
        EXPECT_EQ(ran.at("apiCalled"), V::boolean(false));
    }
    EXPECT_TRUE(browser.requests().isEmpty());
}

// Tab actions.

TEST_F(SafariActionsTest, TabActions) {
    (*common)[QStringLiteral("common.clipboard-text")] =
        RuleComponentValue::string(QStringLiteral("javascript:alert(1)"));
    browser.setWindows({safariWindow("11", 3, 3)}, kSafari);
    Ran ran = run("select-next-tab");
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.safari-select-next-tab.active-tab-title")),
              RuleComponentValue::string(QStringLiteral("Title 1")));
    ran = run("select-previous-tab");
    EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.safari-select-previous-tab.active-tab-url")),
              RuleComponentValue::string(QStringLiteral("https://x.test/3")));

    ran = run("open-new-tab");
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    EXPECT_EQ(browser.requests().last().url, QStringLiteral("about:blank"));
    EXPECT_EQ(browser.model(kSafari).windows.first().tabs.size(), 4);
    browser.setAnswer(Op::openTab, BrowserScriptResult{true, true, {}, {}, {"3", "5", "11:5"}});
    EXPECT_EQ(run("open-new-tab").failure(), QStringLiteral("safari_open_new_tab_failed"));
    browser.setAnswer(Op::openTab, std::nullopt);

    for (const auto& value :
         {test::customText(QStringLiteral("example.com")), test::variableText("common.clipboard-text")}) {
        const qsizetype before = browser.requests().size();
        ran = run("navigate-current-tab", url(value));
        EXPECT_EQ(ran.failure(), QStringLiteral("safari_navigate_tab_failed"));
        EXPECT_EQ(ran.at("apiCalled"), V::boolean(false));
        EXPECT_EQ(browser.requests().size(), before);
    }
    ran = run("navigate-current-tab", url(test::customText(QStringLiteral("https://a.test/\"x\""))));
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::succeeded({QStringLiteral("safari_current_tab_navigated"), {}}));

    // Close and reload read nothing of what the script returns.
    browser.setAnswer(Op::closeFrontActiveTab, BrowserScriptResult{true, true, {}, {}, {"anything"}});
    browser.setAnswer(Op::reloadFrontActiveTab, BrowserScriptResult{true, true, {}, {}, {}});
    ran = run("close-current-tab");
    ASSERT_TRUE(ran.result);
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::succeeded({QStringLiteral("safari_current_tab_closed"), {}}));
    ran = run("reload-current-tab");
    ASSERT_TRUE(ran.result);
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::succeeded({QStringLiteral("safari_current_tab_reloaded"), {}}));

    ran = run("get-current-tab");
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    EXPECT_EQ(ran.result->outputs.size(), 2);
}

// Run JavaScript.

class SafariJavaScriptTest : public SafariActionsTest {
protected:
    static RuleComponentValue::Dictionary values(RuleComponentValue script,
                                                 RuleComponentValue timeout = RuleComponentValue::number(5)) {
        return {{QStringLiteral("script"), std::move(script)},
                {QStringLiteral("timeout"), std::move(timeout)}};
    }
    void answer(int status, QByteArray output, QByteArray error = {}) {
        scripts.setRunOutput({QStringLiteral("/usr/bin/osascript"), 77, status, QStringLiteral("exit"),
                              std::move(output), std::move(error)});
    }
    Ran runScript(RuleComponentValue script, RuleComponentValue timeout = RuleComponentValue::number(5)) {
        return run("run-java-script", values(std::move(script), std::move(timeout)));
    }
};

TEST_F(SafariJavaScriptTest, TheComposedScriptIsTheOneArgumentAndVariablesStayStrings) {
    (*common)[QStringLiteral("common.clipboard-text")] =
        RuleComponentValue::string(QStringLiteral("\"); alert(1); (\""));
    answer(0, "  x\n");
    const Ran ran =
        runScript(composed({typed(QStringLiteral("document.title = ")), variable("common.clipboard-text")}));
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.safari-run-javascript.result")),
              RuleComponentValue::string(QStringLiteral("  x")));
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::succeeded({QStringLiteral("safari_run_javascript_completed"), {}}));
    ASSERT_EQ(scripts.runs().size(), 1);
    EXPECT_EQ(scripts.runs().first().script, safari_scripts::runJavaScript());
    EXPECT_EQ(scripts.runs().first().arguments,
              QStringList{QStringLiteral("document.title = \"\\\"); alert(1); (\\\"\"")});

    const Ran spaces = runScript(test::customText(QStringLiteral("   ")));
    ASSERT_TRUE(spaces.result);
    EXPECT_EQ(scripts.runs().last().arguments, QStringList{QStringLiteral("   ")});
}

TEST_F(SafariJavaScriptTest, TheConfigurationIsChecked) {
    const struct {
        const char* name;
        RuleComponentValue script;
        RuleComponentValue timeout;
        const char* code;
    } cases[] = {
        {"120 s", test::customText(QStringLiteral("1")), RuleComponentValue::number(120), nullptr},
        {"0 s", test::customText(QStringLiteral("1")), RuleComponentValue::number(0),
         "safari_javascript_timeout_invalid"},
        {"121 s", test::customText(QStringLiteral("1")), RuleComponentValue::number(121),
         "safari_javascript_timeout_invalid"},
        {"half a second", test::customText(QStringLiteral("1")), RuleComponentValue::number(0.5),
         "safari_javascript_timeout_invalid"},
        {"an integer", test::customText(QStringLiteral("1")), RuleComponentValue::integer(5),
         "safari_javascript_timeout_invalid"},
        {"a variable", test::customText(QStringLiteral("1")), test::variableText("common.clipboard-text"),
         "safari_javascript_timeout_invalid"},
        {"no script before a bad timeout", test::customText(QString()), RuleComponentValue::number(0),
         "action_missing_parameter"},
        {"variables holding nothing", test::variableText("common.clipboard-text"),
         RuleComponentValue::number(5), "safari_run_javascript_failed"},
    };
    (*common)[QStringLiteral("common.clipboard-text")] = RuleComponentValue::string(QString());
    answer(0, "ok");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = scripts.runs().size();
        const Ran ran = runScript(c.script, c.timeout);
        if (c.code == nullptr) {
            EXPECT_TRUE(ran.result) << ran.failure().toStdString();
            continue;
        }
        EXPECT_EQ(ran.failure(), QString::fromLatin1(c.code));
        EXPECT_EQ(scripts.runs().size(), before);
    }
}

TEST_F(SafariJavaScriptTest, FailuresOfTheProcess) {
    answer(1, "", "execution error: You must enable 'Allow javascript from apple events' (-1743)");
    Ran ran = runScript(test::customText(QStringLiteral("1")));
    EXPECT_EQ(ran.failure(), QStringLiteral("safari_javascript_from_apple_events_disabled"));
    EXPECT_EQ(ran.message, QStringLiteral("Enable Develop > Allow JavaScript from Apple Events in Safari."));

    answer(1, "", "execution error: No Safari window is available. (-2700)");
    ran = runScript(test::customText(QStringLiteral("1")));
    EXPECT_EQ(ran.failure(), QStringLiteral("safari_run_javascript_failed"));
    EXPECT_EQ(ran.at("apiCalled"), V::boolean(true));
    EXPECT_NE(ran.at("apiReturned").asObject(), nullptr);

    answer(0, QByteArray(16385, 'a'));
    EXPECT_EQ(runScript(test::customText(QStringLiteral("1"))).failure(),
              QStringLiteral("safari_run_javascript_failed"));

    answer(0, "ok");
    scripts.setRunDuration(6s);
    ran = runScript(test::customText(QStringLiteral("while (true) {}")));
    EXPECT_EQ(ran.failure(), QStringLiteral("safari_run_javascript_failed"));
    EXPECT_EQ(ran.at("apiCalled"), V::boolean(false));
    EXPECT_EQ(ran.at("sourceError", "stableCode"), V::string(QStringLiteral("action_process_timeout")));

    LinuxScriptHost linux;
    SafariActionHandler onLinux(handler("run-java-script").componentKey(), {Kind::runJavaScript}, services,
                                std::make_shared<RuleActionProcessRunner>(clock, linux));
    ran = run(onLinux, values(test::customText(QStringLiteral("1"))));
    EXPECT_EQ(ran.failure(), QStringLiteral("safari_run_javascript_failed"));
    EXPECT_EQ(ran.at("sourceError", "stableCode"), V::string(QStringLiteral("script_host_unsupported")));
}

// The new private window.

class SafariPrivateWindowTest : public SafariActionsTest {
public:
    static constexpr BrowserElement kApplication{1};
    static constexpr BrowserElement kMenuBar{2};

    /// A menu bar whose path to a Shift-Command-N item has `depth` levels below the bar.
    void setMenu(int depth, double modifiers = 1) {
        browser.setApplicationElement(kSafariProcess, kApplication);
        browser.setElementAttribute(kApplication, QStringLiteral("AXMenuBar"), kMenuBar);
        BrowserElement parent = kMenuBar;
        for (int level = 1; level <= depth; ++level) {
            const BrowserElement child{10 + level};
            // A plain Command-N sibling first: the search passes it by.
            const BrowserElement plain{100 + level};
            browser.setElementAttribute(plain, QStringLiteral("AXRole"), QStringLiteral("AXMenuItem"));
            browser.setElementAttribute(plain, QStringLiteral("AXMenuItemCmdChar"), QStringLiteral("N"));
            browser.setElementAttribute(plain, QStringLiteral("AXMenuItemCmdModifiers"), 0.0);
            browser.setElementAttribute(parent, QStringLiteral("AXChildren"),
                                        QList<BrowserElement>{plain, child});
            parent = child;
        }
        browser.setElementAttribute(parent, QStringLiteral("AXRole"), QStringLiteral("AXMenuItem"));
        browser.setElementAttribute(parent, QStringLiteral("AXMenuItemCmdChar"), QStringLiteral("N"));
        browser.setElementAttribute(parent, QStringLiteral("AXMenuItemCmdModifiers"), modifiers);
    }

    BrowserScriptResult open() {
        test::TaskProbe<BrowserScriptResult> probe(SafariActionHandler::openNewPrivateWindow(services));
        for (int turn = 0; turn < 100 && !probe.done(); ++turn) {
            QCoreApplication::processEvents();
            clock.advance(10ms);
        }
        EXPECT_TRUE(probe.done());
        return probe.done() ? probe.value() : BrowserScriptResult{};
    }
};

TEST_F(SafariPrivateWindowTest, TheMenuItemIsPressedAndTheNewWindowAwaited) {
    browser.setWindows({safariWindow("11")}, kSafari);
    setMenu(4);
    test::TaskProbe<BrowserScriptResult> probe(SafariActionHandler::openNewPrivateWindow(services));
    for (int turn = 0; turn < 100 && !probe.done(); ++turn) {
        // The list before the press and two polls have gone: the third poll finds the window.
        if (browser.operations().count(Op::listWindows) == 3 && browser.model(kSafari).windows.size() == 1) {
            browser.model(kSafari).windows.append(safariWindow("77"));
        }
        QCoreApplication::processEvents();
        clock.advance(10ms);
    }
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value(), (BrowserScriptResult{true, true, std::nullopt, std::nullopt, {"77"}}));
    EXPECT_EQ(browser.operations().count(Op::listWindows), 4);
    ASSERT_EQ(browser.performedActions().size(), 1);
    EXPECT_EQ(browser.performedActions().first(),
              std::make_pair(BrowserElement{14}, QStringLiteral("AXPress")));
    EXPECT_EQ(browser.messagingTimeout(), 1.0);
    EXPECT_EQ(browser.operations().first(), Op::activateApplication);
}

TEST_F(SafariPrivateWindowTest, ItsFailuresAreReportedInTheResult) {
    const QString unpressed = QStringLiteral("Unable to press Safari's New Private Window menu item.");
    const struct {
        const char* name;
        std::function<void(SafariPrivateWindowTest&)> setUp;
        BrowserScriptResult expected;
    } cases[] = {
        {"activation refused",
         [](SafariPrivateWindowTest& t) {
             t.browser.setScriptError(Op::activateApplication, SimulatedBrowserBridge::ScriptError{
                                                                   -600, QStringLiteral("Not running.")});
         },
         {true, false, -600, QStringLiteral("Not running."), {}}},
        {"no such item",
         [](SafariPrivateWindowTest& t) { t.setMenu(2, 0); },
         {true, false, -25212, unpressed, {}}},
        {"item too deep",
         [](SafariPrivateWindowTest& t) { t.setMenu(5); },
         {true, false, -25212, unpressed, {}}},
        {"no menu bar", [](SafariPrivateWindowTest&) {}, {true, false, -25212, unpressed, {}}},
        {"no new window",
         [](SafariPrivateWindowTest& t) { t.setMenu(1); },
         {true, false, std::nullopt, QStringLiteral("Safari did not create a private window."), {}}},
        {"Safari not running",
         [](SafariPrivateWindowTest& t) { t.workspace.removeApplication(kSafariProcess); },
         {false, false, std::nullopt, QStringLiteral("Safari is not running."), {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a Safari of its own.
        struct Fresh final : SafariPrivateWindowTest {
            void TestBody() override {}
        } t;
        t.SetUp();
        t.browser.setWindows({safariWindow("11")}, kSafari);
        c.setUp(t);
        EXPECT_EQ(t.open(), c.expected);
        if (c.expected.errorNumber == -25212) {
            EXPECT_TRUE(t.browser.performedActions().isEmpty());
        }
    }
}

TEST_F(SafariPrivateWindowTest, OnLinuxNothingIsSentOrPressed) {
    LinuxBrowserBridge linux{clock, {}};
    EXPECT_EQ(pressSafariNewPrivateWindowMenuItem(linux, kSafariProcess), kBrowserElementNoValue);
    EXPECT_EQ(copyAXElementArrayAttribute(linux, QStringLiteral("AXChildren"), kMenuBar),
              QList<BrowserElement>{});
    // The activation is not sent, and its result comes back as it stands.
    EXPECT_EQ(
        test::runTask(SafariActionHandler::openNewPrivateWindow({linux, clock, workspace, windowSystem})),
        BrowserScriptResult{});
}

TEST_F(SafariActionsTest, TheBridgeOperationsReadSafarisAnswers) {
    Window back = safariWindow("15");
    back.tabs.first().title.clear();
    browser.setWindows({safariWindow("12", 2, 2), back}, kSafari);
    const ChromeWindowSnapshotList list = test::runTask(SafariActionHandler::windowSnapshots(services, {}));
    ASSERT_EQ(list.windows.size(), 2);
    EXPECT_TRUE(list.windows.first().isFrontmost);
    QStringList ids;
    for (const ChromeTabSnapshot& tab :
         test::runTask(SafariActionHandler::tabSnapshots(services, list.windows, {}))) {
        ids << tab.id + u'=' + tab.title;
    }
    EXPECT_EQ(ids, QStringList({"12:1=Title 1", "12:2=Title 2", "15:1="}));
    // Only decimal ids are sent.
    const qsizetype before = browser.requests().size();
    EXPECT_FALSE(
        test::runTask(SafariActionHandler::closeWindow(services, QStringLiteral("1 or true"), {})).apiCalled);
    EXPECT_EQ(browser.requests().size(), before);
    const BrowserScriptResult opened =
        test::runTask(SafariActionHandler::openNewTab(services, QStringLiteral("15"), QString(), {}));
    EXPECT_EQ(opened.returnedValues, QStringList({"1", "2", "15:2"}));
    EXPECT_EQ(
        test::runTask(SafariActionHandler::reloadTab(services, QStringLiteral("15"), 2, {})).returnedValues,
        QStringList{"reloaded"});
    EXPECT_EQ(
        test::runTask(SafariActionHandler::closeTab(services, QStringLiteral("15"), 2, {})).returnedValues,
        QStringList{"closed"});
}

// The window and tab manager.

TEST_F(SafariActionsTest, TheManagerSelectsTheChoice) {
    browser.setWindows({safariWindow("11", 1), safariWindow("12", 3)}, kSafari);
    picker.answer = ChromeWindowPickerSelection{QStringLiteral("12"), 2};
    Ran ran = run("show-window-and-tab-manager");
    ASSERT_TRUE(ran.result) << ran.failure().toStdString();
    EXPECT_EQ(picker.shownFor, QList<BrowserWindowPickerBackend>{BrowserWindowPickerBackend::safari});
    EXPECT_EQ(
        ran.result->outputs.at(QStringLiteral("action.safari-open-window-and-tab-manager.active-tab-title")),
        RuleComponentValue::string(QStringLiteral("Title 2")));
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::succeeded({QStringLiteral("safari_window_tab_manager_completed"), {}}));

    picker.answer = std::nullopt;
    ran = run("show-window-and-tab-manager");
    ASSERT_TRUE(ran.result);
    EXPECT_EQ(ran.result->outcome,
              RuleActionOutcome::cancelled({QStringLiteral("safari_window_selection_cancelled"), {}}));
    EXPECT_EQ(ran.at("apiCalled"), V::boolean(false));

    // The window is closed while the picker is up.
    picker.answer = ChromeWindowPickerSelection{QStringLiteral("11"), std::nullopt};
    picker.whileOpen = [&] {
        browser.model(kSafari).windows.removeFirst();
    };
    ran = run("show-window-and-tab-manager");
    EXPECT_EQ(ran.failure(), QStringLiteral("safari_window_tab_manager_failed"));
    EXPECT_EQ(ran.at("verification", "status"), V::string(QStringLiteral("failed")));
    picker.whileOpen = nullptr;

    browser.setAnswer(Op::listWindows,
                      BrowserScriptResult{true, true, {}, {}, {"11", "1", "t", "u", "true", "12"}});
    ran = run("show-window-and-tab-manager");
    EXPECT_EQ(ran.at("verification", "status"), V::string(QStringLiteral("snapshot_parse_failed")));
}

TEST_F(SafariActionsTest, AStopWhileThePickerIsUpIsTheStop) {
    browser.setWindows({safariWindow("11")}, kSafari);
    picker.waitsForStop = true;
    const SafariActionHandler manager = handler("show-window-and-tab-manager");
    test::TaskProbe<Ran> probe(capture(manager.execute(context(manager.componentKey()))));
    clock.advance(1s);
    ASSERT_FALSE(probe.done());
    stop.cancel();
    ASSERT_TRUE(probe.done());
    EXPECT_TRUE(probe.value().cancelled);
    EXPECT_EQ(picker.closedByStop, 1);
}

TEST_F(SafariActionsTest, TheManagerIsRegisteredOnlyWithAPicker) {
    SimulatedPlatform sim;
    const auto registry = [&](const ActionFeedbackViews& views) {
        return RuleActionRegistry(makeActionHandlers(sim.platform, views), catalog, {}, {});
    };
    const auto count = [](const RuleActionRegistry& registry) {
        int safari = 0;
        for (const auto& [key, handler] : registry.handlersByKey()) {
            safari += key.rawValue().startsWith(QStringLiteral("action.integration.safari.")) ? 1 : 0;
        }
        return safari;
    };
    const RuleActionRegistry bare = registry({});
    EXPECT_EQ(count(bare), 13);
    try {
        bare.handler(SafariActionHandler::windowAndTabManagerKey());
        ADD_FAILURE() << "no manager expected without a picker";
    } catch (const RuleActionExecutionError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("action_handler_unavailable"));
    }
    const RuleActionRegistry full = registry({.browserPicker = &picker});
    EXPECT_EQ(count(full), 14);
    EXPECT_NE(full.handler(SafariActionHandler::windowAndTabManagerKey()), nullptr);
}

} // namespace
} // namespace mivo
