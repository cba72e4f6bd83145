#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace mivo {

/// In-process notifications by name ("systemPermissionStatusDidChange") with a payload.
/// Observers always run on the main thread: a post from the main thread is delivered before
/// post() returns, a post from any other thread is queued to the main thread.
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
};

} // namespace mivo
