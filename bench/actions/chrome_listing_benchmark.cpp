// Listing every window and tab of a real Chromium through Mivo's extension, its host and the
// Linux browser bridge, as the browser window picker does when it opens: the window list, then
// every window's tabs at once. Chromium runs with a fresh profile and 5 windows of 20 tabs each;
// every run checks that it saw all 100 tabs. Run on a desktop of its own:
//   scripts/own-desktop.sh build/release/bench/actions/chrome_listing_benchmarks

#include "actions/browser/chrome_bridge.h"
#include "platform/helper_files.h"
#include "platform/linux/browser_extension_protocol.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/linux_browser_bridge.h"
#include "platform/linux/system_clock.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <optional>

namespace mivo {
namespace {

constexpr int kWindows = 5;
constexpr int kTabsPerWindow = 20;

/// Runs the event loop until `done` or `limitMs` passed.
bool spinUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

template <typename T> std::optional<T> finish(QCoro::Task<T> task, int limitMs = 20000) {
    std::optional<T> value;
    auto runner = [&]() -> QCoro::Task<void> {
        value = co_await std::move(task);
    }();
    spinUntil([&] { return value.has_value(); }, limitMs);
    return value;
}

struct Chromium {
    QTemporaryDir root;
    SystemClock clock;
    SimulatedWorkspace workspace{clock};
    SimulatedWindowSystem windows;
    std::unique_ptr<LinuxBrowserBridge> bridge;
    QProcess process;

    bool start() {
        const QString runtime = root.filePath(QStringLiteral("run"));
        const QString profile = root.filePath(QStringLiteral("profile"));
        QDir().mkpath(runtime);
        LinuxBrowserBridge::Options options;
        options.socketPath =
            runtime + QStringLiteral("/Mivo/") + QLatin1String(browser_extension::kSocketName);
        options.browsers = {{QStringLiteral("Chromium"), QStringLiteral("chromium.desktop"), profile}};
        options.hostPath = helperFilePath(HelperKind::program, QStringLiteral("mivo_browser_host"));
        options.extensionFolder =
            QFileInfo(helperFilePath(HelperKind::data, QStringLiteral("browser-extension/manifest.json")))
                .absolutePath();
        options.applicationFolders = DesktopEntryIndex::applicationFolders();
        bridge = std::make_unique<LinuxBrowserBridge>(clock, options);
        const QString manifest = profile + QStringLiteral("/NativeMessagingHosts/") +
                                 QLatin1String(browser_extension::kHostName) + QStringLiteral(".json");
        spinUntil([&] { return QFileInfo::exists(manifest); }, 10000);
        QStringList arguments{QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"),
                              QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + profile,
                              QStringLiteral("--load-extension=") + options.extensionFolder};
        for (int tab = 1; tab <= kTabsPerWindow; ++tab) {
            arguments.append(QStringLiteral("data:text/html,<title>Tab %1</title>").arg(tab));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral("chromium"), arguments);
        if (!spinUntil(
                [&] {
                    return bridge->connection(BrowserKind::chrome).state ==
                           BrowserConnection::State::connected;
                },
                60000)) {
            return false;
        }
        BrowserServices services{*bridge, clock, workspace, windows};
        for (int window = 1; window < kWindows; ++window) {
            const auto opened =
                finish(openChromeWindow(services, QStringLiteral("normal"), QString(), false, {}));
            if (!opened || !opened->apiSucceeded) {
                return false;
            }
            const QString id = opened->returnedValues.value(0);
            for (int tab = 2; tab <= kTabsPerWindow; ++tab) {
                if (!finish(openChromeTab(
                        services, id, QStringLiteral("data:text/html,<title>Tab %1</title>").arg(tab), {}))) {
                    return false;
                }
            }
        }
        return true;
    }
    ~Chromium() {
        bridge.reset();
        // Ended as a user ends it, so that nothing writes into the profile once it is removed.
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

void BM_ListChromeWindowsAndTabs(benchmark::State& state) {
    // One browser for every repetition: starting it takes far longer than the listing.
    static Chromium chromium;
    static const bool started = chromium.start();
    if (!started) {
        state.SkipWithError("Chromium did not come up with the extension connected");
        return;
    }
    BrowserServices services{*chromium.bridge, chromium.clock, chromium.workspace, chromium.windows};
    for (auto _ : state) {
        const auto listed = finish(loadChromeWindowSnapshots(services, {}));
        if (!listed) {
            state.SkipWithError("The window list did not come back");
            return;
        }
        const auto tabs = finish(loadChromeTabSnapshotsForWindows(services, listed->windows, {}));
        if (!tabs || listed->windows.size() != kWindows || tabs->size() != kWindows * kTabsPerWindow) {
            state.SkipWithError("The listing did not see 5 windows of 20 tabs");
            return;
        }
    }
}
BENCHMARK(BM_ListChromeWindowsAndTabs)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace mivo
