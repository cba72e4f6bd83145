#pragma once

#include <QString>
#include <QThreadPool>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One worker thread that runs queued calls one at a time, in the order they were queued.
/// Queuing never blocks the caller.
class SerialQueue final {
public:
    explicit SerialQueue(const QString& label);
    /// Runs everything already queued, then stops.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return m_label; }

    /// Queues `work`. Any thread.
    void async(std::function<void()> work);
    /// Queues `work` and completes once it ran; the awaiting coroutine resumes on its own
    /// thread's event loop. Main thread.
    QCoro::Task<void> run(std::function<void()> work);
    /// Blocks until everything queued so far ran. For shutdown and tests.
    void waitUntilIdle();

private:
    QString m_label;
    QThreadPool m_pool;
};

} // namespace mivo
