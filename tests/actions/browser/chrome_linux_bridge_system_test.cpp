#include "actions/browser/browser_action_run.h"
#include "actions/browser/chrome_bridge.h"
#include "actions/browser/chrome_run_javascript_action_handler.h"
#include "actions/browser/chrome_tab_action_handlers.h"
#include "actions/browser/chrome_window_action_handlers.h"
#include "actions/browser/chrome_window_picker_presenter.h"
#include "actions/browser/chrome_window_tab_manager_action_handler.h"
#include "actions/flow/flow_action_test_support.h"
#include "engine/process/adopted_child_reaper.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/rule_platform_features.h"
#include "platform/helper_files.h"
#include "platform/linux/browser_extension_protocol.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/linux_browser_bridge.h"
#include "platform/linux/linux_permission_probe.h"
#include "platform/linux/linux_script_host.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_window_system.h"
#include "platform/linux/x11_workspace.h"
#include "support/qt_warning_recorder.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Op = BrowserScriptOperation;
using TabOp = ChromeTabActionHandler::Operation;
using Direction = ChromeSelectWindowActionHandler::Direction;
using test::capture;
using test::Ran;

namespace protocol = browser_extension;

// Pages of the local server: a title each; /strict forbids eval by its Content-Security-Policy.
const char* const kServer = R"(
import http.server, sys, time
class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        name = self.path.strip("/") or "index"
        if name.startswith("mark-"):
            print(name, flush=True)
        if name == "slow":
            time.sleep(8)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        if name == "strict":
            self.send_header("Content-Security-Policy", "script-src 'none'; default-src 'none'")
        self.end_headers()
        self.wfile.write(("<title>" + name.capitalize() + "</title><p>" + name).encode())
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class FixedPicker final : public ChromeWindowPickerPresenter {
public:
    std::optional<ChromeWindowPickerSelection> answer;
    QCoro::Task<std::optional<ChromeWindowPickerSelection>> choose(QList<ChromeWindowSnapshot>,
                                                                   QList<ChromeTabSnapshot>,
                                                                   BrowserWindowPickerBackend,
                                                                   CancellationToken) override {
        co_return answer;
    }
};

/// Chromium with a fresh profile and Mivo's extension, on this test's own desktop, connected to
/// the real bridge through the real host. Started once for the whole program.
struct Browser {
    QTemporaryDir root;
    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace{desktop, clock};
    X11WindowSystem windows{desktop};
    std::unique_ptr<LinuxBrowserBridge> bridge;
    QProcess server;
    QProcess chromium;
    QString base;
    QString socketPath;
    QString runtime;
    QString hostPath;
    QStringList chromiumArguments;

    QString page(const char* name) const { return base + QLatin1String(name); }
};

Browser* s_browser = nullptr;

class ChromeLinuxBridgeSystem : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_browser = new Browser;
        Browser& b = *s_browser;
        const QString runtime = b.root.filePath(QStringLiteral("run"));
        const QString profile = b.root.filePath(QStringLiteral("profile"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(profile + QStringLiteral("/Default"));
        // The extension's "Allow User Scripts" and "Allow in Incognito" switches, on.
        QFile preferences(profile + QStringLiteral("/Default/Preferences"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(QByteArray(R"({"extensions":{"settings":{")") + protocol::kExtensionID +
                          R"(":{"user_scripts_enabled":true,"incognito":true}}}})");
        preferences.close();

        b.server.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kServer)});
        ASSERT_TRUE(b.server.waitForReadyRead(10'000));
        b.base =
            QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(b.server.readLine().trimmed()));

        b.runtime = runtime;
        LinuxBrowserBridge::Options options;
        b.socketPath = runtime + QStringLiteral("/Mivo/") + QLatin1String(protocol::kSocketName);
        options.socketPath = b.socketPath;
        options.browsers = {{QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"), profile}};
        options.hostPath = helperFilePath(HelperKind::program, QStringLiteral("mivo_browser_host"));
        b.hostPath = options.hostPath;
        options.extensionFolder =
            QFileInfo(helperFilePath(HelperKind::data, QStringLiteral("browser-extension/manifest.json")))
                .absolutePath();
        options.applicationFolders = DesktopEntryIndex::applicationFolders();
        b.bridge = std::make_unique<LinuxBrowserBridge>(b.clock, options);
        ASSERT_TRUE(b.bridge->isListening());
        test::runTask(b.bridge->installationRead(), 10s);
        const QString manifest = profile + QStringLiteral("/NativeMessagingHosts/") +
                                 QLatin1String(protocol::kHostName) + QStringLiteral(".json");
        ASSERT_TRUE(test::detail::spinUntil([&] { return QFileInfo::exists(manifest); }, 10s));
        QFile written(manifest);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QJsonObject content = QJsonDocument::fromJson(written.readAll()).object();
        EXPECT_EQ(content.value(QStringLiteral("path")).toString(), options.hostPath);
        EXPECT_EQ(
            content.value(QStringLiteral("allowed_origins")).toArray(),
            QJsonArray{QStringLiteral("chrome-extension://") + QLatin1String(protocol::kExtensionID) + u'/'});
        EXPECT_EQ(b.bridge->connection(BrowserKind::chrome).state,
                  BrowserConnection::State::extensionMissing);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        b.chromium.setProcessEnvironment(environment);
        b.chromium.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        b.chromium.setStandardErrorFile(b.root.filePath(QStringLiteral("chromium.log")));
        b.chromiumArguments = {QStringLiteral("--no-sandbox"),
                               QStringLiteral("--no-first-run"),
                               QStringLiteral("--disable-gpu"),
                               QStringLiteral("--user-data-dir=") + profile,
                               QStringLiteral("--load-extension=") + options.extensionFolder,
                               b.page("one"),
                               b.page("two"),
                               b.page("strict")};
        b.chromium.start(QStringLiteral("chromium"), b.chromiumArguments);
        ASSERT_TRUE(test::detail::spinUntil(
            [&] {
                return b.bridge->connection(BrowserKind::chrome).state == BrowserConnection::State::connected;
            },
            60s))
            << "the extension did not connect";
        const BrowserConnection connection = b.bridge->connection(BrowserKind::chrome);
        EXPECT_EQ(connection.browserName, QStringLiteral("Chromium"));
        EXPECT_EQ(connection.desktopEntryID, QStringLiteral("chromium.desktop"));
    }
    static void TearDownTestSuite() {
        if (s_browser == nullptr) {
            return;
        }
        for (QProcess* process : {&s_browser->chromium, &s_browser->server}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10'000);
            }
        }
        delete s_browser;
        s_browser = nullptr;
    }

    Browser& b = *s_browser;
    BrowserServices services{*b.bridge, b.clock, b.workspace, b.windows};
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(b.clock, RuleCatalogContext{}, RulePlatformFeatures::all())
            .definitions(),
        b.clock};

    template <typename T> T wait(QCoro::Task<T> task) { return test::runTask(std::move(task), 20s); }

    Ran run(const RuleActionHandler& handler, const char* key, RuleComponentValue::Dictionary values = {}) {
        return wait(capture(handler.execute(test::flowContext(catalog, key, std::move(values)))));
    }

    QList<ChromeWindowSnapshot> windows() { return wait(loadChromeWindowSnapshots(services, {})).windows; }
    ChromeWindowSnapshot front() {
        for (const ChromeWindowSnapshot& window : windows()) {
            if (window.isFrontmost) {
                return window;
            }
        }
        return {};
    }
    QList<ChromeTabSnapshot> tabs(const QString& windowID) {
        return wait(loadChromeTabSnapshots(services, windowID, {}));
    }
    /// `script` run through `handler` in the front tab once it shows `page` with its `title`. The
    /// tab goes there first unless it shows it already: a script sent while the same page loads
    /// again could meet the document on its way out.
    void runJavaScriptOn(const RuleActionHandler& handler, const char* page, const char* title,
                         const QString& script, Ran& ran) {
        if (front().activeTabURL != b.page(page)) {
            ChromeTabActionHandler navigate(TabOp::navigateCurrent, services);
            const Ran went = run(navigate, "action.integration.chrome.navigate-current-tab",
                                 {{QStringLiteral("url"), test::customText(b.page(page))}});
            ASSERT_TRUE(went.result);
        }
        ASSERT_TRUE(frontTitleBecomes(QString::fromLatin1(title)));
        ran = run(handler, "action.integration.chrome.run-java-script",
                  {{QStringLiteral("script"), test::customText(script)},
                   {QStringLiteral("timeout"), RuleComponentValue::integer(10)}});
    }
    /// Waits until the front window's active tab has `title` (pages load on their own time).
    bool frontTitleBecomes(const QString& title) {
        return test::detail::spinUntil([&] { return front().activeTabTitle == title; }, 10s);
    }
};

TEST_F(ChromeLinuxBridgeSystem, EveryChromeActionActsOnTheBrowser) {
    ASSERT_TRUE(test::detail::spinUntil([&] { return windows().size() == 1; }, 10s));
    // The first page given on the command line is the active tab.
    const QString firstTitle = QStringLiteral("One");
    ASSERT_TRUE(frontTitleBecomes(firstTitle));
    ChromeOpenNewWindowActionHandler openWindow(services);
    ChromeOpenNewTabActionHandler openTab(services);
    ChromeTabActionHandler getTab(TabOp::getCurrent, services);
    ChromeTabActionHandler nextTab(TabOp::selectNext, services);
    ChromeTabActionHandler previousTab(TabOp::selectPrevious, services);
    ChromeTabActionHandler navigate(TabOp::navigateCurrent, services);
    ChromeTabActionHandler reload(TabOp::reloadCurrent, services);
    ChromeTabActionHandler closeTab(TabOp::closeCurrent, services);
    ChromeGetCurrentWindowActionHandler getWindow(services);
    ChromeSelectWindowActionHandler nextWindow(Direction::next, services);
    ChromeSelectWindowActionHandler previousWindow(Direction::previous, services);
    ChromeCloseCurrentWindowActionHandler closeWindow(services);
    const auto url = [](const QString& text) {
        return RuleComponentValue::Dictionary{{QStringLiteral("url"), test::customText(text)}};
    };
    const auto withMode = [](RuleComponentValue::Dictionary values, const char* mode) {
        values.insert_or_assign(QStringLiteral("windowMode"),
                                RuleComponentValue::string(QString::fromLatin1(mode)));
        return values;
    };
    const struct {
        const char* name;
        const RuleActionHandler& handler;
        const char* key;
        RuleComponentValue::Dictionary values;
        const char* reason;
        /// The front window's active tab afterwards; none: not checked.
        const char* frontTitle;
        qsizetype windowCount;
    } cases[] = {
        {"open an incognito window", openWindow, "action.integration.chrome.open-new-window",
         withMode(url(b.page("one")), "incognito"), "chrome_new_window_opened", "One", 2},
        {"close it",
         closeWindow,
         "action.integration.chrome.close-current-window",
         {},
         "chrome_current_window_closed",
         nullptr,
         1},
        {"open a window", openWindow, "action.integration.chrome.open-new-window",
         withMode(url(b.page("three")), "normal"), "chrome_new_window_opened", "Three", 2},
        {"open a tab in it", openTab, "action.integration.chrome.open-new-tab", url(b.page("four")),
         "chrome_new_tab_opened", "Four", 2},
        {"read the tab",
         getTab,
         "action.integration.chrome.get-current-tab",
         {},
         "chrome_current_tab_read",
         "Four",
         2},
        {"previous tab",
         previousTab,
         "action.integration.chrome.select-previous-tab",
         {},
         "chrome_tab_selected",
         "Three",
         2},
        {"next tab, wrapping",
         nextTab,
         "action.integration.chrome.select-next-tab",
         {},
         "chrome_tab_selected",
         "Four",
         2},
        {"navigate", navigate, "action.integration.chrome.navigate-current-tab", url(b.page("five")),
         "chrome_current_tab_navigation_requested", "Five", 2},
        {"reload",
         reload,
         "action.integration.chrome.reload-current-tab",
         {},
         "chrome_current_tab_reload_requested",
         "Five",
         2},
        {"the current window, matched to its X11 window",
         getWindow,
         "action.integration.chrome.get-current-window",
         {},
         "chrome_current_window_resolved",
         "Five",
         2},
        {"close the tab",
         closeTab,
         "action.integration.chrome.close-current-tab",
         {},
         "chrome_current_tab_closed",
         "Three",
         2},
        {"next window",
         nextWindow,
         "action.integration.chrome.switch-next-window",
         {},
         "chrome_window_selected",
         nullptr,
         2},
        {"previous window",
         previousWindow,
         "action.integration.chrome.switch-previous-window",
         {},
         "chrome_window_selected",
         "Three",
         2},
        {"close the window",
         closeWindow,
         "action.integration.chrome.close-current-window",
         {},
         "chrome_current_window_closed",
         nullptr,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran ran = run(c.handler, c.key, c.values);
        ASSERT_TRUE(ran.result) << ran.failure().toStdString() << ": " << ran.message.toStdString();
        EXPECT_EQ(ran.result->outcome.reason().code, QString::fromLatin1(c.reason));
        if (ran.at("apiReturned").asObject() != nullptr) {
            EXPECT_EQ(ran.at("apiReturned", "browser"), V::string(QStringLiteral("Chromium")));
        }
        const QString expected = c.frontTitle != nullptr ? QString::fromLatin1(c.frontTitle) : firstTitle;
        EXPECT_TRUE(frontTitleBecomes(expected)) << "front: " << front().activeTabTitle.toStdString();
        EXPECT_EQ(windows().size(), c.windowCount);
    }
}

TEST_F(ChromeLinuxBridgeSystem, RunJavaScriptAnswersFromThePageEvenWhereEvalIsForbidden) {
    LinuxScriptHost scripts;
    ChromeRunJavaScriptActionHandler handler(std::make_shared<RuleActionProcessRunner>(b.clock, scripts),
                                             services);
    const struct {
        const char* name;
        const char* page;
        const char* title;
        const char* script;
        const char* failure;
        QString result;
    } cases[] = {
        {"a result", "one", "One", "document.title + ' ' + (6 * 7)", nullptr, QStringLiteral("One 42")},
        {"a thrown error", "one", "One", "null.x", "chrome_javascript_failed", {}},
        {"over 1000 characters", "one", "One", "'x'.repeat(1001)", "chrome_javascript_result_too_large", {}},
        {"exactly 1000 characters", "one", "One", "'x'.repeat(1000).length", nullptr, QStringLiteral("1000")},
        {"a page whose policy forbids eval", "strict", "Strict", "document.title", nullptr,
         QStringLiteral("Strict")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ran ran;
        ASSERT_NO_FATAL_FAILURE(
            runJavaScriptOn(handler, c.page, c.title, QString::fromLatin1(c.script), ran));
        if (c.failure != nullptr) {
            EXPECT_EQ(ran.failure(), QString::fromLatin1(c.failure)) << ran.message.toStdString();
            continue;
        }
        ASSERT_TRUE(ran.result) << ran.failure().toStdString() << ": " << ran.message.toStdString();
        EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.chrome-run-javascript.result")),
                  RuleComponentValue::string(c.result));
    }
}

// The browser quit as a user quits it and started again on the same profile, which keeps what
// the extension set up in the first session.
TEST_F(ChromeLinuxBridgeSystem, RunJavaScriptAnswersAgainOnceTheBrowserIsStartedAgainOnItsProfile) {
    LinuxScriptHost scripts;
    ChromeRunJavaScriptActionHandler handler(std::make_shared<RuleActionProcessRunner>(b.clock, scripts),
                                             services);
    // A page that lets the page's own scripts evaluate code, and one whose policy forbids it.
    const struct {
        const char* page;
        const char* title;
    } pages[] = {{"one", "One"}, {"strict", "Strict"}};
    const auto answersOnEveryPage = [&] {
        for (const auto& p : pages) {
            SCOPED_TRACE(p.page);
            Ran ran;
            ASSERT_NO_FATAL_FAILURE(
                runJavaScriptOn(handler, p.page, p.title, QStringLiteral("document.title"), ran));
            const QString title = QString::fromLatin1(p.title);
            ASSERT_TRUE(ran.result) << ran.failure().toStdString() << ": " << ran.message.toStdString();
            EXPECT_EQ(ran.result->outputs.at(QStringLiteral("action.chrome-run-javascript.result")),
                      RuleComponentValue::string(title));
        }
    };
    {
        SCOPED_TRACE("first start");
        answersOnEveryPage();
    }
    ASSERT_FALSE(HasFatalFailure());
    const auto connected = [&] {
        return b.bridge->connection(BrowserKind::chrome).state == BrowserConnection::State::connected;
    };
    // Quit politely: the browser saves its profile on the way out.
    b.chromium.terminate();
    ASSERT_TRUE(b.chromium.waitForFinished(20'000));
    ASSERT_TRUE(test::detail::spinUntil([&] { return !connected(); }, 10s));
    b.chromium.start(QStringLiteral("chromium"), b.chromiumArguments);
    ASSERT_TRUE(test::detail::spinUntil(connected, 60s)) << "the extension did not connect again";
    ASSERT_TRUE(test::detail::spinUntil([&] { return !windows().isEmpty(); }, 10s));
    {
        SCOPED_TRACE("started again");
        answersOnEveryPage();
    }
}

TEST_F(ChromeLinuxBridgeSystem, ThePickersCommandsAndTheManager) {
    const ChromeWindowSnapshot first = front();
    ASSERT_FALSE(first.id.isEmpty());
    // A second window, opened as the picker does.
    const BrowserScriptResult opened =
        wait(openChromeWindow(services, QStringLiteral("normal"), QString(), true, {}));
    ASSERT_TRUE(opened.apiSucceeded) << opened.errorMessage.value_or(QString()).toStdString();
    const QString second = opened.returnedValues.value(0);
    ASSERT_TRUE(test::detail::spinUntil([&] { return windows().size() == 2; }, 10s));
    EXPECT_EQ(wait(readChromeWindowMode(services, second, {})).returnedValues,
              QStringList{QStringLiteral("normal")});

    const BrowserScriptResult added = wait(openChromeTab(services, second, b.page("six"), {}));
    ASSERT_TRUE(added.apiSucceeded);
    EXPECT_EQ(added.returnedValues.mid(0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    const QList<ChromeTabSnapshot> all = wait(loadChromeTabSnapshotsForWindows(services, windows(), {}));
    QStringList owners;
    for (const ChromeTabSnapshot& tab : all) {
        owners.append(tab.windowID);
    }
    EXPECT_EQ(owners.count(second), 2);
    EXPECT_EQ(wait(reloadChromeTab(services, second, 2, {})).returnedValues,
              QStringList{QStringLiteral("reloaded")});
    EXPECT_EQ(wait(reloadChromeActiveTab(services, second, {})).returnedValues,
              QStringList{QStringLiteral("reloaded")});
    const BrowserScriptResult outOfRange = wait(closeChromeTab(services, second, 9, {}));
    EXPECT_FALSE(outOfRange.apiSucceeded);
    EXPECT_EQ(outOfRange.errorNumber, -1719);
    EXPECT_EQ(wait(closeChromeTab(services, second, 1, {})).returnedValues,
              QStringList{QStringLiteral("closed")});
    EXPECT_EQ(tabs(second).size(), 1);

    // The manager brings a chosen tab of the background window to the front.
    FixedPicker picker;
    ChromeOpenWindowAndTabManagerActionHandler manager(services, picker);
    picker.answer = ChromeWindowPickerSelection{first.id, 1};
    const Ran chosen = run(manager, "action.integration.chrome.show-window-and-tab-manager");
    ASSERT_TRUE(chosen.result) << chosen.failure().toStdString();
    EXPECT_EQ(chosen.result->outcome.reason().code, QStringLiteral("chrome_tab_selected"));
    EXPECT_TRUE(test::detail::spinUntil([&] { return front().id == first.id; }, 10s));

    EXPECT_EQ(wait(closeChromeWindow(services, second, {})).returnedValues,
              QStringList{QStringLiteral("closed")});
    EXPECT_TRUE(test::detail::spinUntil([&] { return windows().size() == 1; }, 10s));
    BrowserScriptRequest listTabs;
    listTabs.operation = Op::listTabs;
    listTabs.windowID = second;
    const BrowserScriptResult gone = wait(b.bridge->execute(listTabs));
    EXPECT_FALSE(gone.apiSucceeded);
    EXPECT_EQ(gone.errorNumber, -1728);
}

/// A raw peer of the bridge's socket: whether the bridge ended the connection after `send`.
bool bridgeEndsConnection(const QString& socketPath, const QByteArray& send) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    (void)::send(fd, send.constData(), size_t(send.size()), MSG_NOSIGNAL);
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    // Ended with unread data the connection is reset rather than closed.
    const bool ended = got == 0 || (got < 0 && errno == ECONNRESET);
    ::close(fd);
    return ended;
}

TEST_F(ChromeLinuxBridgeSystem, PeersOfAnotherUserAndOversizedOrMalformedMessagesAreRefused) {
    const QString socketPath = b.socketPath;
    // The event loop must run while the raw peers wait for the bridge's answer.
    const auto refused = [&](const QByteArray& send) {
        auto task = QtConcurrent::run([=] { return bridgeEndsConnection(socketPath, send); });
        EXPECT_TRUE(test::detail::spinUntil([&] { return task.isFinished(); }, 15s));
        return task.result();
    };
    EXPECT_TRUE(refused(protocol::lengthPrefix(100u * 1024 * 1024))) << "a 100 MB message";
    EXPECT_TRUE(refused(protocol::lengthPrefix(9) + "{not json")) << "malformed JSON";
    EXPECT_TRUE(refused(protocol::lengthPrefix(2) + "[]")) << "not an object";
    const QByteArray hostOfAnotherExtension = R"({"type":"host","origin":"chrome-extension://abc/"})";
    EXPECT_TRUE(
        refused(protocol::lengthPrefix(quint32(hostOfAnotherExtension.size())) + hostOfAnotherExtension));

    // The host refuses the same from the browser's side, and ends.
    for (const QByteArray& fromBrowser :
         {protocol::lengthPrefix(100u * 1024 * 1024), protocol::lengthPrefix(9) + "{not json"}) {
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), b.runtime);
        host.setProcessEnvironment(environment);
        host.start(b.hostPath,
                   {QStringLiteral("chrome-extension://") + QLatin1String(protocol::kExtensionID) + u'/'});
        ASSERT_TRUE(host.waitForStarted(5000));
        host.write(fromBrowser);
        EXPECT_TRUE(host.waitForFinished(5000));
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(host.readAllStandardOutput().isEmpty());
    }

    // Another user: the folder is opened to everyone here, so that only the bridge's own check
    // stands between that user and the browser.
    const QString folder = QFileInfo(socketPath).absolutePath();
    const QStringList opened{b.root.path(), QFileInfo(folder).absolutePath(), folder, socketPath};
    for (const QString& path : opened) {
        ::chmod(QFile::encodeName(path).constData(), 0777);
    }
    auto child = QtConcurrent::run([=] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const QByteArray hello = R"({"type":"hello","browser":"Google Chrome"})";
            const bool ended =
                ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                bridgeEndsConnection(socketPath, protocol::lengthPrefix(quint32(hello.size())) + hello);
            ::_exit(ended ? 0 : 1);
        }
        int status = -1;
        ::waitpid(pid, &status, 0);
        return status;
    });
    EXPECT_TRUE(test::detail::spinUntil([&] { return child.isFinished(); }, 15s));
    EXPECT_EQ(child.result(), 0);
    for (const QString& path : opened) {
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }
    EXPECT_EQ(b.bridge->connection(BrowserKind::chrome).browserName, QStringLiteral("Chromium"));
    // The browser's own connection stands.
    EXPECT_FALSE(windows().isEmpty());
}

// A Mivo that ends every connection at once, as the bridge does for a host of another origin.
TEST_F(ChromeLinuxBridgeSystem, AHostThatMivoEndsAtOnceTriesAgainAtMostOnceASecond) {
    QTemporaryDir runtime;
    QDir().mkpath(runtime.filePath(QStringLiteral("Mivo")));
    QLocalServer refusing;
    ASSERT_TRUE(
        refusing.listen(runtime.filePath(QStringLiteral("Mivo/")) + QLatin1String(protocol::kSocketName)));
    QList<qint64> connectedAt;
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&refusing, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = refusing.nextPendingConnection()) {
            connectedAt.append(timer.elapsed());
            socket->abort();
            socket->deleteLater();
        }
    });
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    host.setProcessEnvironment(environment);
    host.start(b.hostPath, {QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop/")});
    ASSERT_TRUE(host.waitForStarted(5000));
    ASSERT_TRUE(test::detail::spinUntil([&] { return connectedAt.size() >= 4; }, 15s));
    for (qsizetype at = 1; at < connectedAt.size(); ++at) {
        EXPECT_GE(connectedAt.at(at) - connectedAt.at(at - 1), 950) << "connection " << at;
    }
    // The browser going ends the host, also while it waits to try again.
    host.closeWriteChannel();
    EXPECT_TRUE(host.waitForFinished(5000));
}

TEST_F(ChromeLinuxBridgeSystem, GetCurrentTabOnALoadingTabGivesTheAddressItLoads) {
    ASSERT_TRUE(test::detail::spinUntil([&] { return !windows().isEmpty(); }, 10s));
    ChromeOpenNewTabActionHandler openTab(services);
    ChromeTabActionHandler getTab(TabOp::getCurrent, services);
    ChromeTabActionHandler closeTab(TabOp::closeCurrent, services);
    // The page answers only after 8 s: the tab is still loading when it is read.
    const QString slow = b.page("slow");
    ASSERT_EQ(run(openTab, "action.integration.chrome.open-new-tab",
                  {{QStringLiteral("url"), test::customText(slow)}})
                  .failure(),
              QStringLiteral("<none>"));
    const Ran read = run(getTab, "action.integration.chrome.get-current-tab");
    ASSERT_EQ(read.failure(), QStringLiteral("<none>")) << read.message.toStdString();
    EXPECT_EQ(read.result->outputs.at(QStringLiteral("action.chrome-get-current-tab.active-tab-url")),
              RuleComponentValue::string(slow));
    EXPECT_EQ(read.result->outputs.at(QStringLiteral("action.chrome-get-current-tab.active-tab-title")),
              RuleComponentValue::string(slow))
        << "the address stands for the title";
    run(closeTab, "action.integration.chrome.close-current-tab");
}

TEST_F(ChromeLinuxBridgeSystem, AfterMivoRestartsTheRunningBrowserConnectsAtOnceWithNothingStartedMeanwhile) {
    ASSERT_EQ(b.bridge->connection(BrowserKind::chrome).state, BrowserConnection::State::connected);
    // The hosts of this desktop's browser: the tests beside this one run browsers of their own,
    // whose hosts are the same program on other displays.
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    const auto hosts = [&] {
        QStringList found;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() !=
                QFileInfo(b.hostPath).canonicalFilePath()) {
                continue;
            }
            QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environment.open(QIODevice::ReadOnly) &&
                environment.readAll().split('\0').contains(display)) {
                found.append(pid);
            }
        }
        return found;
    };
    const QStringList before = hosts();
    ASSERT_FALSE(before.isEmpty());
    LinuxBrowserBridge::Options options;
    options.socketPath = b.socketPath;
    options.browsers = {{QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"),
                         b.root.filePath(QStringLiteral("profile"))}};
    options.hostPath = b.hostPath;
    options.extensionFolder = b.bridge->connection(BrowserKind::chrome).extensionFolder;
    options.applicationFolders = DesktopEntryIndex::applicationFolders();
    // Mivo away: its socket gone. Each host then follows the socket's folder (an inotify
    // descriptor of its own) instead of a connection: it waits for Mivo, and while it waits no
    // host is started anew.
    const auto waitsForMivo = [](const QString& pid) {
        const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd :
             QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[256] = {};
            const QByteArray path = QFile::encodeName(folder + u'/' + fd);
            if (::readlink(path.constData(), target, sizeof target - 1) > 0 &&
                std::string_view(target) == "anon_inode:inotify") {
                return true;
            }
        }
        return false;
    };
    b.bridge.reset();
    ASSERT_TRUE(test::detail::spinUntil([&] { return std::ranges::all_of(before, waitsForMivo); }, 10s))
        << "a host does not wait for Mivo";
    EXPECT_EQ(hosts(), before) << "the host waits for Mivo; no host is started anew while Mivo is away";
    QElapsedTimer timer;
    timer.start();
    b.bridge = std::make_unique<LinuxBrowserBridge>(b.clock, options);
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            return b.bridge->connection(BrowserKind::chrome).state == BrowserConnection::State::connected;
        },
        30s));
    const qint64 connectedAfter = timer.elapsed();
    std::cout << "connected " << connectedAfter << " ms after Mivo's start\n";
    EXPECT_LT(connectedAfter, 2000);
    EXPECT_FALSE(
        wait(loadChromeWindowSnapshots(BrowserServices{*b.bridge, b.clock, b.workspace, b.windows}, {}))
            .windows.isEmpty());
}

// It ends the suite's browser: the tests after it start their own.
TEST_F(ChromeLinuxBridgeSystem, GoogleChromesPermissionFollowsTheRunningBrowser) {
    // The desktop names the running browser after its desktop entry, which the probe looks for.
    const QString applicationID = b.bridge->connection(BrowserKind::chrome).applicationID();
    EXPECT_EQ(applicationID, QStringLiteral("chromium"));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            const QList<RunningApplication> running = b.workspace.runningApplications();
            return std::any_of(running.begin(), running.end(), [&](const RunningApplication& application) {
                return application.bundleIdentifier == applicationID;
            });
        },
        10s));
    QTemporaryDir config;
    LinuxPermissionProbe::Options options;
    options.autostartFolder = config.filePath(QStringLiteral("autostart"));
    LinuxPermissionProbe probe(b.clock, options);
    wait(probe.settled());
    probe.attachBrowsers(*b.bridge, b.workspace);
    EXPECT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), ProbedStatus::Allowed);
    EXPECT_TRUE(probe.isAutomationTargetRunning(kGoogleChromeApplicationID));
    EXPECT_TRUE(probe.canOpenAutomationTarget(kGoogleChromeApplicationID));

    // Quit: the closed browser's profile says the extension is there, switched on, and the
    // state stays allowed; a fresh profile that never held it says it is missing.
    b.chromium.terminate();
    ASSERT_TRUE(b.chromium.waitForFinished(20'000));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            return b.bridge->connection(BrowserKind::chrome).state ==
                   BrowserConnection::State::extensionInstalled;
        },
        10s));
    // The desktop tells of the browser's windows going on its own time, after or before the
    // connection ends.
    EXPECT_TRUE(test::detail::spinUntil(
        [&] { return !probe.isAutomationTargetRunning(kGoogleChromeApplicationID); }, 10s));
    EXPECT_EQ(probe.status(ProbedPermission::AutomationGoogleChrome), ProbedStatus::Allowed);
    b.bridge->setConnectionObserver(nullptr);
    EXPECT_EQ(LinuxBrowserBridge::readExtensionState(b.root.filePath(QStringLiteral("profile"))),
              LinuxBrowserBridge::ExtensionState::on);
    const QString fresh = b.root.filePath(QStringLiteral("fresh"));
    QProcess chromium;
    chromium.setStandardOutputFile(QProcess::nullDevice());
    chromium.setStandardErrorFile(QProcess::nullDevice());
    chromium.start(QStringLiteral("chromium"),
                   {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                    QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + fresh,
                    QStringLiteral("about:blank")});
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return QFileInfo::exists(fresh + QStringLiteral("/Default/Preferences")); }, 30s));
    chromium.terminate();
    ASSERT_TRUE(chromium.waitForFinished(20'000));
    EXPECT_EQ(LinuxBrowserBridge::readExtensionState(fresh), LinuxBrowserBridge::ExtensionState::missing);
}

TEST_F(ChromeLinuxBridgeSystem, TheBrowserKilledDuringACallFailsItAtOnce) {
    BrowserScriptRequest request;
    request.operation = Op::runJavaScript;
    request.javascript = QStringLiteral("while (true) {}");
    int announced = 0;
    b.bridge->setConnectionObserver([&] { ++announced; });
    test::TaskProbe<BrowserScriptResult> call(b.bridge->execute(request));
    QElapsedTimer timer;
    timer.start();
    b.chromium.kill();
    ASSERT_TRUE(test::detail::spinUntil([&] { return call.done(); }, 10s));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(call.value().apiCalled);
    EXPECT_FALSE(call.value().apiSucceeded);
    EXPECT_TRUE(test::detail::spinUntil(
        [&] {
            return b.bridge->connection(BrowserKind::chrome).state != BrowserConnection::State::connected;
        },
        10s));
    EXPECT_GE(announced, 1);
    b.bridge->setConnectionObserver(nullptr);
    // Nothing connected: the next call answers at once, not called.
    const BrowserScriptResult after = wait(b.bridge->execute(BrowserScriptRequest{}));
    EXPECT_FALSE(after.apiCalled);
}

TEST_F(ChromeLinuxBridgeSystem, RunJavaScriptWhoseBrowserQuitsSaysTheBrowserClosed) {
    LinuxScriptHost scripts;
    ChromeRunJavaScriptActionHandler handler(std::make_shared<RuleActionProcessRunner>(b.clock, scripts),
                                             services);
    // The page tells the server once the script runs, then stays busy.
    const QString script = QStringLiteral("const request = new XMLHttpRequest();"
                                          "request.open('GET', '/mark-quit', false); request.send();"
                                          "while (true) {}");
    test::TaskProbe<Ran> running(capture(
        handler.execute(test::flowContext(catalog, "action.integration.chrome.run-java-script",
                                          {{QStringLiteral("script"), test::customText(script)},
                                           {QStringLiteral("timeout"), RuleComponentValue::integer(30)}}))));
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return b.server.canReadLine() && b.server.readLine().trimmed() == "mark-quit"; }, 10s))
        << "the script did not start";
    ASSERT_FALSE(running.done());
    b.chromium.kill();
    ASSERT_TRUE(test::detail::spinUntil([&] { return running.done(); }, 10s));
    const Ran ran = running.value();
    EXPECT_EQ(ran.failure(), QStringLiteral("chrome_javascript_browser_closed"));
    EXPECT_EQ(ran.message, QStringLiteral("Chromium closed before the JavaScript finished."));
}

TEST_F(ChromeLinuxBridgeSystem, RunJavaScriptWhoseTabOrWindowClosesSaysWhichWent) {
    LinuxScriptHost scripts;
    ChromeRunJavaScriptActionHandler handler(std::make_shared<RuleActionProcessRunner>(b.clock, scripts),
                                             services);
    const struct {
        const char* name;
        bool window;
        const char* failure;
        const char* message;
    } cases[] = {
        {"its tab", false, "chrome_javascript_tab_closed",
         "The Chromium tab closed before the JavaScript finished."},
        {"its window", true, "chrome_javascript_window_closed",
         "The Chromium window closed before the JavaScript finished."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A window of its own in front, holding two tabs: the suite's window stays, and so does
        // this one when only its tab closes.
        const BrowserScriptResult opened =
            wait(openChromeWindow(services, QStringLiteral("normal"), b.page("one"), true, {}));
        ASSERT_TRUE(opened.apiSucceeded);
        const QString windowID = opened.returnedValues.value(0);
        ASSERT_TRUE(wait(openChromeTab(services, windowID, b.page("two"), {})).apiSucceeded);
        ASSERT_TRUE(frontTitleBecomes(QStringLiteral("Two")));
        ASSERT_EQ(front().id, windowID);
        // The page tells the server once the script runs, then stays busy for 8 s.
        const QString mark = QStringLiteral("mark-") + QLatin1String(c.window ? "window" : "tab");
        const QString script = QStringLiteral("const request = new XMLHttpRequest();"
                                              "request.open('GET', '/%1', false); request.send();"
                                              "const end = Date.now() + 8000; while (Date.now() < end) {}"
                                              "'finished'")
                                   .arg(mark);
        test::TaskProbe<Ran> running(capture(handler.execute(
            test::flowContext(catalog, "action.integration.chrome.run-java-script",
                              {{QStringLiteral("script"), test::customText(script)},
                               {QStringLiteral("timeout"), RuleComponentValue::integer(30)}}))));
        ASSERT_TRUE(test::detail::spinUntil(
            [&] { return b.server.canReadLine() && b.server.readLine().trimmed() == mark.toLatin1(); }, 10s))
            << "the script did not start";
        QElapsedTimer timer;
        timer.start();
        test::TaskProbe<BrowserScriptResult> closing(c.window ? closeChromeWindow(services, windowID, {})
                                                              : closeChromeTab(services, windowID, 2, {}));
        ASSERT_TRUE(test::detail::spinUntil([&] { return running.done(); }, 10s));
        std::cout << c.name << ": the run ended " << timer.elapsed() << " ms after the close\n";
        EXPECT_LT(timer.elapsed(), 5000);
        const Ran ran = running.value();
        EXPECT_EQ(ran.failure(), QString::fromLatin1(c.failure)) << ran.message.toStdString();
        EXPECT_EQ(ran.message, QString::fromLatin1(c.message));
        ASSERT_TRUE(test::detail::spinUntil([&] { return closing.done(); }, 10s));
        if (!c.window) {
            wait(closeChromeWindow(services, windowID, {}));
        }
        ASSERT_TRUE(test::detail::spinUntil([&] { return windows().size() == 1; }, 10s));
    }
}

// A fresh profile, where the extension's switch is off as it is for every user until they turn it
// on; the suite's browser (switch on) is ended first, so that this one serves.
TEST_F(ChromeLinuxBridgeSystem, WithAllowUserScriptsOffRunJavaScriptNamesTheSwitch) {
    if (b.chromium.state() != QProcess::NotRunning) {
        b.chromium.kill();
        b.chromium.waitForFinished(10'000);
    }
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            return b.bridge->connection(BrowserKind::chrome).state != BrowserConnection::State::connected;
        },
        10s));
    const QString profile = b.root.filePath(QStringLiteral("switch-off"));
    QDir().mkpath(profile + QStringLiteral("/NativeMessagingHosts"));
    QFile::copy(b.root.filePath(QStringLiteral("profile/NativeMessagingHosts/")) +
                    QLatin1String(protocol::kHostName) + QStringLiteral(".json"),
                profile + QStringLiteral("/NativeMessagingHosts/") + QLatin1String(protocol::kHostName) +
                    QStringLiteral(".json"));
    QProcess chromium;
    chromium.setProcessEnvironment(b.chromium.processEnvironment());
    chromium.setStandardOutputFile(QProcess::nullDevice());
    chromium.setStandardErrorFile(QProcess::nullDevice());
    chromium.start(
        QStringLiteral("chromium"),
        {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"), QStringLiteral("--disable-gpu"),
         QStringLiteral("--user-data-dir=") + profile,
         QStringLiteral("--load-extension=") + b.bridge->connection(BrowserKind::chrome).extensionFolder,
         b.page("one")});
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            return b.bridge->connection(BrowserKind::chrome).state == BrowserConnection::State::connected;
        },
        60s));
    ASSERT_TRUE(frontTitleBecomes(QStringLiteral("One")));
    LinuxScriptHost scripts;
    ChromeRunJavaScriptActionHandler handler(std::make_shared<RuleActionProcessRunner>(b.clock, scripts),
                                             services);
    const Ran ran = run(handler, "action.integration.chrome.run-java-script",
                        {{QStringLiteral("script"), test::customText(QStringLiteral("document.title"))},
                         {QStringLiteral("timeout"), RuleComponentValue::integer(10)}});
    EXPECT_EQ(ran.failure(), QStringLiteral("chrome_javascript_execution_failed"));
    EXPECT_TRUE(ran.message.contains(QStringLiteral("Allow User Scripts"))) << ran.message.toStdString();
    EXPECT_EQ(ran.at("verification", "status"), V::string(QStringLiteral("javascript_not_executed")));
    chromium.kill();
    chromium.waitForFinished(10'000);
}

// A profile where the extension is switched off, as the extensions page leaves it: the bridge
// reads it from the profile, and an action's run says so at once.
TEST_F(ChromeLinuxBridgeSystem, WithTheExtensionSwitchedOffAnActionSaysSoAtOnce) {
    if (b.chromium.state() != QProcess::NotRunning) {
        b.chromium.kill();
        b.chromium.waitForFinished(10'000);
    }
    const QString extension = b.bridge->connection(BrowserKind::chrome).extensionFolder;
    const QString profile = b.root.filePath(QStringLiteral("switched-off"));
    QDir().mkpath(profile + QStringLiteral("/Default"));
    QFile preferences(profile + QStringLiteral("/Default/Preferences"));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(QByteArray(R"({"extensions":{"settings":{")") + protocol::kExtensionID +
                      R"(":{"location":8,"disable_reasons":[1],"path":")" + extension.toUtf8() + R"("}}}})");
    preferences.close();
    LinuxBrowserBridge::Options options;
    options.socketPath = b.socketPath;
    options.browsers = {{QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"), profile}};
    options.hostPath = b.hostPath;
    options.extensionFolder = extension;
    options.applicationFolders = DesktopEntryIndex::applicationFolders();
    b.bridge.reset();
    b.bridge = std::make_unique<LinuxBrowserBridge>(b.clock, options);
    wait(b.bridge->installationRead());
    QProcess chromium;
    chromium.setProcessEnvironment(b.chromium.processEnvironment());
    chromium.setStandardOutputFile(QProcess::nullDevice());
    chromium.setStandardErrorFile(QProcess::nullDevice());
    chromium.start(QStringLiteral("chromium"),
                   {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                    QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + profile,
                    QStringLiteral("--load-extension=") + extension, b.page("one")});
    ASSERT_TRUE(test::detail::spinUntil(
        [&] {
            return !b.windows.windows().isEmpty() &&
                   b.bridge->connection(BrowserKind::chrome).state == BrowserConnection::State::extensionOff;
        },
        30s));
    BrowserServices offServices{*b.bridge, b.clock, b.workspace, b.windows};
    ChromeTabActionHandler getTab(TabOp::getCurrent, offServices);
    QElapsedTimer timer;
    timer.start();
    const Ran ran = run(getTab, "action.integration.chrome.get-current-tab");
    const qint64 failedAfter = timer.elapsed();
    std::cout << "failed " << failedAfter << " ms after the run began\n";
    EXPECT_EQ(ran.failure(), QStringLiteral("chrome_extension_unavailable"));
    EXPECT_EQ(ran.message, QStringLiteral("Turn on Mivo's extension in Chromium at chrome://extensions."));
    EXPECT_LT(failedAfter, 1000);
    chromium.kill();
    chromium.waitForFinished(10'000);
}

// A closed browser that ends as it starts: as root without --no-sandbox the real one refuses to
// run; otherwise a stand-in that ends as a broken profile makes it. The run fails as it ends.
/// The suite's browser gone, and a bridge whose only browser is Chromium started from a desktop
/// entry running `exec`, on a profile that holds the extension; with a probe over the bridge.
struct StartingBrowser {
    QTemporaryDir config;
    std::unique_ptr<LinuxPermissionProbe> probe;
};

void startThrough(Browser& b, const QString& exec, const QString& profile, StartingBrowser& start) {
    if (b.chromium.state() != QProcess::NotRunning) {
        b.chromium.kill();
        b.chromium.waitForFinished(10'000);
    }
    const QString extension = b.bridge->connection(BrowserKind::chrome).extensionFolder;
    QDir().mkpath(profile + QStringLiteral("/Default"));
    QFile preferences(profile + QStringLiteral("/Default/Preferences"));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(QByteArray(R"({"extensions":{"settings":{")") + protocol::kExtensionID +
                      R"(":{"location":8,"disable_reasons":[],"path":")" + extension.toUtf8() + R"("}}}})");
    preferences.close();
    const QString applications = b.root.filePath(QStringLiteral("applications"));
    QDir().mkpath(applications);
    QFile entry(applications + QStringLiteral("/chromium.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Chromium\nExec=" + exec.toUtf8() + "\n");
    entry.close();

    LinuxBrowserBridge::Options options;
    options.socketPath = b.socketPath;
    options.browsers = {{QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"), profile}};
    options.hostPath = b.hostPath;
    options.extensionFolder = extension;
    options.applicationFolders = {applications};
    b.bridge.reset();
    b.bridge = std::make_unique<LinuxBrowserBridge>(b.clock, options);
    test::runTask(b.bridge->installationRead(), 20s);
    ASSERT_EQ(b.bridge->connection(BrowserKind::chrome).state, BrowserConnection::State::extensionInstalled);
    LinuxPermissionProbe::Options probeOptions;
    probeOptions.autostartFolder = start.config.filePath(QStringLiteral("autostart"));
    start.probe = std::make_unique<LinuxPermissionProbe>(b.clock, probeOptions);
    test::runTask(start.probe->settled(), 20s);
    start.probe->attachBrowsers(*b.bridge, b.workspace);
    // The suite's browser gone from the desktop too, so that its windows are not taken for the
    // started one's.
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return !start.probe->isAutomationTargetRunning(kGoogleChromeApplicationID); }, 10s));
}

/// A stand-in browser that says why it cannot start and exits with 21, its launcher's shell
/// complaining first as Debian's does of its own script; with `waitFor`, only once that file
/// (a named pipe) has been written to.
QString brokenBrowser(Browser& b, const QString& waitFor = {}) {
    const QString standIn = b.root.filePath(QStringLiteral("broken-browser"));
    QFile script(standIn);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    if (!waitFor.isEmpty()) {
        script.write("read line < '" + QFile::encodeName(waitFor) + "'\n");
    }
    script.write("echo \"$0: 9: [: 1: unexpected operator\" >&2\n"
                 "echo 'The profile cannot be read.' >&2\necho 'second line'\nexit 21\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return standIn;
}

TEST_F(ChromeLinuxBridgeSystem, ABrowserThatEndsAsItStartsFailsTheRunThenWithItsStatusAndFirstLine) {
    QString exec = QStringLiteral("chromium --no-first-run --disable-gpu --user-data-dir=") +
                   b.root.filePath(QStringLiteral("refusing"));
    QString said = QStringLiteral("Running as root without --no-sandbox is not supported");
    int status = 1;
    if (::getuid() != 0) {
        exec = brokenBrowser(b);
        said = QStringLiteral("The profile cannot be read.");
        status = 21;
    }
    StartingBrowser start;
    ASSERT_NO_FATAL_FAILURE(startThrough(b, exec, b.root.filePath(QStringLiteral("refusing")), start));

    // As a run does: the browser started, then the action waits for the extension.
    QElapsedTimer timer;
    timer.start();
    std::optional<QString> openError;
    bool answered = false;
    start.probe->openAutomationTargetInBackground(
        kGoogleChromeApplicationID, [&](std::optional<OpenedApplication>, std::optional<QString> error) {
            answered = true;
            openError = error;
        });
    BrowserServices started{*b.bridge, b.clock, b.workspace, b.windows};
    ChromeTabActionHandler getTab(TabOp::getCurrent, started);
    const Ran ran = run(getTab, "action.integration.chrome.get-current-tab");
    const qint64 failedAfter = timer.elapsed();
    std::cout << "failed " << failedAfter << " ms after the start; open: " << answered << " "
              << (openError ? openError->toStdString() : std::string("<none>")) << "\n";
    EXPECT_TRUE(answered);
    EXPECT_EQ(ran.failure(), QStringLiteral("chrome_extension_unavailable"));
    const QString expected =
        QStringLiteral("Chromium could not be started: it exited with status %1").arg(status);
    EXPECT_TRUE(ran.message.startsWith(expected)) << ran.message.toStdString();
    EXPECT_TRUE(ran.message.contains(said)) << ran.message.toStdString();
    EXPECT_FALSE(ran.message.contains(QStringLiteral("second line")));
    EXPECT_EQ(openError, std::nullopt) << "started; its end is the extension's wait to tell";
    EXPECT_LT(failedAfter, 10'000);
}

TEST_F(ChromeLinuxBridgeSystem, ABrowserEndedBeforeTheBridgeLooksIsStillTheBridgesToReap) {
    // Mivo reaps the children it adopts when a SIGCHLD comes, and the browser the bridge started
    // is a child in a session of its own. Here the reaper's sweep comes first: the browser has
    // ended, unreaped, when it runs.
    const QString release = b.root.filePath(QStringLiteral("release-the-browser"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(release).constData(), 0600), 0);
    StartingBrowser start;
    ASSERT_NO_FATAL_FAILURE(
        startThrough(b, brokenBrowser(b, release), b.root.filePath(QStringLiteral("refusing")), start));
    // Only once the suite's browser has gone: what it leaves behind is not adopted.
    ASSERT_TRUE(becomeChildSubreaper());
    std::optional<OpenedApplication> opened;
    start.probe->openAutomationTargetInBackground(
        kGoogleChromeApplicationID,
        [&](std::optional<OpenedApplication> application, std::optional<QString>) { opened = application; });
    ASSERT_TRUE(test::detail::spinUntil([&] { return opened.has_value(); }, 10s));
    const auto pid = pid_t(opened->processID);
    ASSERT_GT(pid, 0);
    {
        QFile pipe(release);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
        pipe.write("go\n");
    }
    // Ended and not reaped, with no event handled meanwhile.
    QElapsedTimer ending;
    ending.start();
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid) {
        ASSERT_LT(ending.elapsed(), 10'000) << "the stand-in never ended";
        ::usleep(2000);
    }
    EXPECT_EQ(reapAdoptedChildren(), 0) << "the bridge's browser is the bridge's to reap";

    QElapsedTimer timer;
    timer.start();
    BrowserServices started{*b.bridge, b.clock, b.workspace, b.windows};
    ChromeTabActionHandler getTab(TabOp::getCurrent, started);
    const Ran ran = run(getTab, "action.integration.chrome.get-current-tab");
    EXPECT_TRUE(
        ran.message.startsWith(QStringLiteral("Chromium could not be started: it exited with status 21")))
        << ran.message.toStdString();
    EXPECT_LT(timer.elapsed(), 10'000);
    // Reaped once, by the bridge: nothing of it is left to wait for.
    EXPECT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// A hotkey pressed four times while the browser is closed: every run asks for the browser before
// the first start's window shows. One browser starts, with one window, and every run acts on it.
TEST_F(ChromeLinuxBridgeSystem, RunsThatNeedTheClosedBrowserAtOnceStartItOnce) {
    const QString profile = b.root.filePath(QStringLiteral("started-once"));
    const QString exec =
        QStringLiteral("env XDG_RUNTIME_DIR=%1 chromium --no-sandbox --no-first-run "
                       "--disable-gpu --user-data-dir=%2 --load-extension=%3")
            .arg(b.runtime, profile, b.bridge->connection(BrowserKind::chrome).extensionFolder);
    StartingBrowser start;
    ASSERT_NO_FATAL_FAILURE(startThrough(b, exec, profile, start));
    test::QtMessageRecorder log(test::QtMessageRecorder::category("mivo.platform.browser"));
    BrowserServices started{*b.bridge, b.clock, b.workspace, b.windows};
    ChromeTabActionHandler getTab(TabOp::getCurrent, started);
    std::vector<std::optional<OpenedApplication>> opened(4);
    std::vector<std::unique_ptr<test::TaskProbe<Ran>>> runs;
    for (std::size_t press = 0; press < opened.size(); ++press) {
        // As each run prepares: the browser is not running yet, so it is opened.
        ASSERT_FALSE(start.probe->isAutomationTargetRunning(kGoogleChromeApplicationID));
        start.probe->openAutomationTargetInBackground(
            kGoogleChromeApplicationID,
            [&opened, press](std::optional<OpenedApplication> application, std::optional<QString>) {
                opened[press] = application;
            });
        runs.push_back(std::make_unique<test::TaskProbe<Ran>>(capture(
            getTab.execute(test::flowContext(catalog, "action.integration.chrome.get-current-tab", {})))));
    }
    ASSERT_TRUE(test::detail::spinUntil(
        [&] { return std::all_of(runs.begin(), runs.end(), [](const auto& each) { return each->done(); }); },
        60s));
    ASSERT_TRUE(opened.front());
    const qint64 process = opened.front()->processID;
    for (std::size_t press = 0; press < runs.size(); ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(opened[press]);
        EXPECT_EQ(opened[press]->processID, process);
        const Ran& ran = runs[press]->value();
        EXPECT_TRUE(ran.result) << ran.message.toStdString();
    }
    EXPECT_EQ(log.lines().filter(QStringLiteral("Started Chromium as process")).size(), 1)
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(wait(loadChromeWindowSnapshots(started, {})).windows.size(), 1);

    ::kill(-pid_t(process), SIGTERM);
    EXPECT_TRUE(test::detail::spinUntil([&] { return ::kill(pid_t(process), 0) != 0; }, 20s));
}

// Debian's chromium script complains of its own test of /dev/shm on every start ("/usr/bin/chromium:
// 9: [: 25270337536: unexpected operator") before the browser prints anything. A browser closed
// before its extension connected exits with 0 and may print nothing more; one that fails exits
// otherwise. Neither run tells the script's noise.
TEST_F(ChromeLinuxBridgeSystem,
       ABrowserClosedOrFailingBeforeItsExtensionConnectsSaysSoWithoutTheScriptsNoise) {
    const struct {
        int status;
        const char* expected;
    } cases[] = {
        {0, "Chromium could not be started: it exited with status 0."},
        {3, "Chromium could not be started: it exited with status 3."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const QString standIn = b.root.filePath(QStringLiteral("closed-browser-%1").arg(c.status));
        QFile script(standIn);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$0: 9: [: 25270337536: unexpected operator\" >&2\nexit " +
                     QByteArray::number(c.status) + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        StartingBrowser start;
        ASSERT_NO_FATAL_FAILURE(startThrough(b, QStringLiteral("env ") + standIn,
                                             b.root.filePath(QStringLiteral("closed")), start));
        start.probe->openAutomationTargetInBackground(
            kGoogleChromeApplicationID, [](std::optional<OpenedApplication>, std::optional<QString>) {});
        BrowserServices started{*b.bridge, b.clock, b.workspace, b.windows};
        ChromeTabActionHandler getTab(TabOp::getCurrent, started);
        const Ran ran = run(getTab, "action.integration.chrome.get-current-tab");
        EXPECT_EQ(ran.failure(), QStringLiteral("chrome_extension_unavailable"));
        EXPECT_EQ(ran.message, QString::fromUtf8(c.expected));
    }
}

// Closed once its extension has connected, while a request is out: the run says what did not
// happen, in a sentence (its code stays the operation's).
TEST_F(ChromeLinuxBridgeSystem, ABrowserClosedWhileItIsAskedForItsTabFailsTheRunWithASentence) {
    ChromeTabActionHandler getTab(TabOp::getCurrent, services);
    ASSERT_TRUE(run(getTab, "action.integration.chrome.get-current-tab").result);
    // Killed before the request goes out: the bridge learns that its connection went only once
    // the loop turns, after the request was sent on it.
    b.chromium.kill();
    test::TaskProbe<Ran> running(
        capture(getTab.execute(test::flowContext(catalog, "action.integration.chrome.get-current-tab", {}))));
    ASSERT_TRUE(test::detail::spinUntil([&] { return running.done(); }, 20s));
    const Ran& ran = running.value();
    EXPECT_EQ(ran.failure(), QStringLiteral("chrome_get_current_tab_failed"));
    EXPECT_EQ(ran.message, QStringLiteral("Chromium closed before it reported its current tab."));
    EXPECT_EQ(ran.at("apiReturned", "errorNumber"), V::integer(kBrowserScriptConnectionLost));
}

} // namespace
} // namespace mivo
