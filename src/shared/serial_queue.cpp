#include "shared/serial_queue.h"

#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace mivo {

SerialQueue::SerialQueue(const QString& label)
    : m_label(label) {
    // One thread that never retires: calls run strictly one after another, in queue order.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    m_pool.setObjectName(label);
}

SerialQueue::~SerialQueue() { m_pool.waitForDone(); }

void SerialQueue::async(std::function<void()> work) {
    m_pool.start([work = std::move(work)] { work(); });
}

QCoro::Task<void> SerialQueue::run(std::function<void()> work) {
    QFuture<void> done = QtConcurrent::run(&m_pool, std::move(work));
    co_await done;
}

void SerialQueue::waitUntilIdle() {
    // A marker queued behind everything else: when it ran, all before it ran too. Neither the
    // pool's waitForDone (it also waits for calls queued later from other threads) nor a
    // future's waitForFinished (it runs a queued task at once, on this thread) keeps the order.
    QSemaphore ran;
    m_pool.start([&ran] { ran.release(); });
    ran.acquire();
}

} // namespace mivo
