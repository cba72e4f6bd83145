#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <utility>
#include <vector>

namespace mivo {

/// In-process notifications by name ("systemPermissionStatusDidChange") with a payload.
/// Observers always run on the main thread: a post from the main thread is delivered before
/// post() returns, a post from any other thread is queued to the main thread. Posts from other
/// threads that pile up before the main thread takes them are delivered in one turn of its loop,
/// in the order they were posted, so a thread that posts for every step it takes wakes the main
/// thread once per burst, not once per post.
class NotificationHub final : public QObject {
    Q_OBJECT
public:
    /// Lives on the thread that creates it, which must be the main thread.
    explicit NotificationHub(QObject* parent = nullptr);

    /// Thread-safe.
    void post(const QString& name, const QVariantMap& payload = {});

    /// Calls `observer` for every notification called `name` for as long as `context` lives.
    QMetaObject::Connection observe(const QString& name, const QObject* context,
                                    std::function<void(const QVariantMap&)> observer);

signals:
    void posted(const QString& name, const QVariantMap& payload);

private:
    /// Main thread: delivers every post queued so far.
    void deliverQueued();

    QMutex m_queueLock;
    std::vector<std::pair<QString, QVariantMap>> m_queued;
    /// Whether a delivery is on its way to the main thread.
    bool m_deliveryPosted = false;
};

} // namespace mivo
