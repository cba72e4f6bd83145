// 1,000 folder rules beside a mount made and undone every 100 ms at a point on none of their
// paths (containers, snaps and automounters do this), as root: the folder provider on the inotify
// watcher and the real clock, as the application builds them. A file is made in one of the
// folders every 0.5 s; reported are the main thread's CPU over the run (`main_cpu_percent`, and
// `idle_main_cpu_percent`, the same span without mounts), the time from a file made to its event
// (`latency_median_ms`, `latency_max_ms`; the provider settles activity for 0.2 s first) and the
// mounts made (`mounts`). Beside it, `busy_parent_main_cpu_percent`: the same span without mounts
// while files are made and removed 200 times a second in the folder that holds the 1,000 (a busy
// shared temporary folder). build/release/bench/triggers/folder_mount_benchmarks (as root).

#include "engine/triggers/folder_contents_changed_trigger_support.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "platform/linux/system_clock.h"
#include "triggers/folder_contents_changed_trigger_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <sys/mount.h>
#include <thread>
#include <vector>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using Support = FolderContentsChangedTriggerSupport;

constexpr int kFolders = 1000;
constexpr int kFiles = 20;
constexpr int kFileSpacingMs = 500;

double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Updates the provider; `served` says whether every key was.
QCoro::Task<void> update(FolderContentsChangedTriggerProvider& provider, RuleTriggerSubscriptionKeySet keys,
                         bool& done, bool& served) {
    try {
        co_await provider.update(std::move(keys));
        served = true;
    } catch (...) {
        served = false;
    }
    done = true;
}

/// Reads the provider's events, noting when each file's came.
QCoro::Task<void> readEvents(RuleTriggerEventStream& stream, QHash<QString, qint64>& arrivals,
                             const QElapsedTimer& since) {
    while (auto event = co_await stream.next()) {
        const auto name =
            event->payload.values.find(Support::componentKey().rawValue() + QStringLiteral(".name"));
        if (name != event->payload.values.end() && name->second.asString() != nullptr) {
            arrivals.insert(*name->second.asString(), since.nsecsElapsed());
        }
    }
}

/// Runs the event loop for `ms`, sleeping while there is nothing to do.
void spinFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// What goes on beside the rules' folders during a run.
enum class Beside { nothing, mounts, busyParent };

/// One run.
struct Run {
    double mainCpuPercent = 0;
    std::vector<double> latencies;
    int mounts = 0;
    bool ok = false;
};

Run runOnce(Beside beside) {
    const bool mounting = beside == Beside::mounts;
    Run run;
    QTemporaryDir dir(QStringLiteral("/tmp/mivo-folder-bench-XXXXXX"));
    const QString unrelated = dir.path() + QStringLiteral("/unrelated");
    QDir().mkpath(unrelated);
    SystemClock clock;
    InotifyFolderWatcher folders(clock);
    FolderContentsChangedTriggerProvider provider(folders, clock);
    RuleTriggerSubscriptionKeySet keys;
    QStringList paths;
    for (int i = 0; i < kFolders; ++i) {
        const QString path = dir.path() + QStringLiteral("/rules/folder-") + QString::number(i);
        QDir().mkpath(path);
        paths.append(path);
        keys.insert({Support::componentKey(), Support::subscriptionSignature(path, QStringLiteral("added"))});
    }
    bool done = false;
    bool served = false;
    auto updating = update(provider, keys, done, served);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!served) {
        return run;
    }
    spinFor(500);

    QElapsedTimer since;
    since.start();
    QHash<QString, qint64> arrivals;
    auto reading = readEvents(*provider.eventStream(), arrivals, since);

    std::atomic<bool> stop = false;
    std::atomic<int> mounts = 0;
    std::thread mounter;
    if (mounting) {
        const QByteArray target = QFile::encodeName(unrelated);
        mounter = std::thread([&stop, &mounts, target] {
            while (!stop) {
                if (::mount("mivo-bench", target.constData(), "tmpfs", 0, nullptr) == 0) {
                    ++mounts;
                    std::this_thread::sleep_for(50ms);
                    ::umount2(target.constData(), MNT_DETACH);
                }
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    if (beside == Beside::busyParent) {
        const QByteArray parent = QFile::encodeName(dir.path() + QStringLiteral("/rules/busy"));
        mounter = std::thread([&stop, parent] {
            while (!stop) {
                if (FILE* file = std::fopen(parent.constData(), "w")) {
                    std::fclose(file);
                }
                std::remove(parent.constData());
                std::this_thread::sleep_for(10ms);
            }
        });
    }
    const double cpuBefore = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    QHash<QString, qint64> made;
    for (int file = 0; file < kFiles; ++file) {
        const QString name = QStringLiteral("file-%1").arg(file);
        QFile out(paths[(file * 37) % kFolders] + u'/' + name);
        made.insert(name, since.nsecsElapsed());
        out.open(QIODevice::WriteOnly);
        out.close();
        spinFor(kFileSpacingMs);
    }
    spinFor(1000);
    const double cpuMs = threadCpuMs() - cpuBefore;
    const double wallMs = double(wall.elapsed());
    stop = true;
    if (mounter.joinable()) {
        mounter.join();
    }
    ::umount2(QFile::encodeName(unrelated).constData(), MNT_DETACH);
    run.mainCpuPercent = cpuMs / wallMs * 100;
    run.mounts = mounts;
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (const auto arrived = arrivals.constFind(it.key()); arrived != arrivals.cend()) {
            run.latencies.push_back(double(*arrived - it.value()) / 1e6);
        }
    }
    run.ok = run.latencies.size() == std::size_t(kFiles) && (!mounting || run.mounts > 0);
    return run;
}

void BM_FolderRulesBesideAMountEvery100ms(benchmark::State& state) {
    for (auto _ : state) {
        const Run idle = runOnce(Beside::nothing);
        const Run busy = runOnce(Beside::mounts);
        const Run busyParent = runOnce(Beside::busyParent);
        if (!idle.ok || !busy.ok || !busyParent.ok) {
            state.SkipWithError("a file did not come as an event, or no mount was made");
            return;
        }
        std::vector<double> latencies = busy.latencies;
        std::sort(latencies.begin(), latencies.end());
        state.counters["main_cpu_percent"] = busy.mainCpuPercent;
        state.counters["idle_main_cpu_percent"] = idle.mainCpuPercent;
        state.counters["latency_median_ms"] = latencies[latencies.size() / 2];
        state.counters["latency_max_ms"] = latencies.back();
        state.counters["mounts"] = busy.mounts;
        state.counters["busy_parent_main_cpu_percent"] = busyParent.mainCpuPercent;
    }
}
BENCHMARK(BM_FolderRulesBesideAMountEvery100ms)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace mivo
