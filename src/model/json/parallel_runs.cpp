#include "model/json/parallel_runs.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace mivo {

namespace {

// Shared by the caller and the helpers. A helper the pool starts after the last run was taken
// still finds it: it takes no run and leaves, touching nothing else of the caller's.
struct Runs {
    explicit Runs(int count, const std::function<void(int)>* run)
        : count(count)
        , run(run) {}

    const int count;
    const std::function<void(int)>* const run;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;
};

void workThrough(Runs& runs) {
    for (;;) {
        const int index = runs.next.fetch_add(1, std::memory_order_relaxed);
        if (index >= runs.count) {
            return;
        }
        (*runs.run)(index);
        const std::lock_guard lock(runs.mutex);
        if (++runs.done == runs.count) {
            runs.finished.notify_all();
        }
    }
}

// Enough threads for the rules file's work to pay off; more mostly wait for memory. Each has an
// arena of its own (configureAllocatorForLongRunning keeps glibc's number): reading, decoding
// and validating the rules allocate at almost every step, and threads that share an arena sleep
// on its lock and wake each other.
constexpr int kMostThreads = 8;

int threadCount() { return std::clamp(QThread::idealThreadCount(), 1, kMostThreads); }

} // namespace

int parallelRunCount(int most) { return std::clamp(4 * threadCount(), 1, std::max(most, 1)); }

void forEachRunInParallel(int count, const std::function<void(int)>& run) {
    if (count <= 0) {
        return;
    }
    const auto runs = std::make_shared<Runs>(count, &run);
    const int helpers = std::min(count, threadCount()) - 1;
    QThreadPool* const pool = QThreadPool::globalInstance();
    for (int i = 0; i < helpers; ++i) {
        pool->start([runs] { workThrough(*runs); });
    }
    workThrough(*runs);
    std::unique_lock lock(runs->mutex);
    runs->finished.wait(lock, [&] { return runs->done == runs->count; });
}

} // namespace mivo
