#include "platform/notification_hub.h"

#include <QMutexLocker>
#include <QThread>

namespace mivo {

NotificationHub::NotificationHub(QObject* parent)
    : QObject(parent) {}

void NotificationHub::post(const QString& name, const QVariantMap& payload) {
    if (QThread::currentThread() == thread()) {
        emit posted(name, payload);
        return;
    }
    {
        const QMutexLocker lock(&m_queueLock);
        m_queued.emplace_back(name, payload);
        if (m_deliveryPosted) {
            return;
        }
        m_deliveryPosted = true;
    }
    QMetaObject::invokeMethod(this, &NotificationHub::deliverQueued, Qt::QueuedConnection);
}

void NotificationHub::deliverQueued() {
    std::vector<std::pair<QString, QVariantMap>> batch;
    {
        // A post from now on queues a delivery of its own, behind whatever its thread queued
        // before it (a coroutine's resumption, say), as a post of its own would be.
        const QMutexLocker lock(&m_queueLock);
        batch.swap(m_queued);
        m_deliveryPosted = false;
    }
    for (const auto& [name, payload] : batch) {
        emit posted(name, payload);
    }
}

QMetaObject::Connection NotificationHub::observe(const QString& name, const QObject* context,
                                                 std::function<void(const QVariantMap&)> observer) {
    return connect(this, &NotificationHub::posted, context,
                   [name, observer = std::move(observer)](const QString& posted, const QVariantMap& payload) {
                       if (posted == name) {
                           observer(payload);
                       }
                   });
}

} // namespace mivo
