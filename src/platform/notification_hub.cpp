#include "platform/notification_hub.h"

#include <QThread>

namespace mivo {

NotificationHub::NotificationHub(QObject* parent)
    : QObject(parent) {}

void NotificationHub::post(const QString& name, const QVariantMap& payload) {
    if (QThread::currentThread() == thread()) {
        emit posted(name, payload);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, name, payload] { emit posted(name, payload); }, Qt::QueuedConnection);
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
