#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace mivo {

/// Worker threads for calls that can wait on a file system for as long as it does not answer
/// (a network share gone with the network): a thread is started for a job when none is idle, up
/// to `maxThreads`, and ends after a while idle. Nobody ever waits for a worker: destroying the
/// pool ends the idle ones, and one stuck in the kernel ends once its call returns, its result
/// dropped. So a hung call never holds up the main thread, quitting, or the thread pool that the
/// rest of the program shares.
///
/// A result comes back as a queued call on the receiver's thread, only while the pool lives;
/// one still queued when the receiver is destroyed is dropped by Qt.
class DetachedWorkers final {
public:
    DetachedWorkers(QObject& receiver, int maxThreads);
    ~DetachedWorkers();
    DetachedWorkers(const DetachedWorkers&) = delete;
    DetachedWorkers& operator=(const DetachedWorkers&) = delete;

    /// Runs `job` on a worker, then `done` with its result on the receiver's thread.
    template <typename Result> void run(std::function<Result()> job, std::function<void(Result)> done) {
        post([job = std::move(job), done = std::move(done)](const Reply& reply) mutable {
            auto result = std::make_shared<Result>(job());
            reply([done = std::move(done), result] { done(std::move(*result)); });
        });
    }

    /// Workers now running, idle or busy.
    int threadCount() const;

private:
    struct Shared;
    using Reply = std::function<void(std::function<void()>)>;
    void post(std::function<void(const Reply&)> job);

    std::shared_ptr<Shared> m_shared;
};

} // namespace mivo
