#include "platform/detached_workers.h"

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace mivo {

namespace {

using namespace std::chrono_literals;

// How long a worker waits for the next job before it ends.
constexpr auto kIdleEnd = 10s;

} // namespace

struct DetachedWorkers::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void(const Reply&)>> jobs;
    QObject* receiver = nullptr;
    int maxThreads = 1;
    int threads = 0;
    int idle = 0;
    bool ended = false;
};

DetachedWorkers::DetachedWorkers(QObject& receiver, int maxThreads)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->receiver = &receiver;
    m_shared->maxThreads = std::max(1, maxThreads);
}

DetachedWorkers::~DetachedWorkers() {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->ended = true;
        m_shared->receiver = nullptr;
        m_shared->jobs.clear();
    }
    m_shared->wake.notify_all();
}

int DetachedWorkers::threadCount() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->threads;
}

void DetachedWorkers::post(std::function<void(const Reply&)> job) {
    const std::shared_ptr<Shared> shared = m_shared;
    std::unique_lock lock(shared->mutex);
    shared->jobs.push_back(std::move(job));
    // An idle worker already woken for an earlier job is no help: each job waiting needs one,
    // or it would wait behind a job that does not end.
    if (shared->jobs.size() <= static_cast<std::size_t>(shared->idle) ||
        shared->threads >= shared->maxThreads) {
        lock.unlock();
        shared->wake.notify_one();
        return;
    }
    ++shared->threads;
    lock.unlock();
    // Posted under the lock, so that no reply reaches a receiver the pool no longer serves.
    const Reply reply = [shared](std::function<void()> call) {
        const std::lock_guard guard(shared->mutex);
        if (shared->receiver != nullptr) {
            QMetaObject::invokeMethod(shared->receiver, std::move(call), Qt::QueuedConnection);
        }
    };
    std::thread([shared, reply] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            if (shared->jobs.empty()) {
                ++shared->idle;
                const bool woken = shared->wake.wait_for(
                    lock, kIdleEnd, [&] { return shared->ended || !shared->jobs.empty(); });
                --shared->idle;
                if (!woken || shared->ended) {
                    break;
                }
            }
            auto next = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            lock.unlock();
            next(reply);
            lock.lock();
        }
        --shared->threads;
    }).detach();
}

} // namespace mivo
