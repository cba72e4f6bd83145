#include "platform/linux/bus_property_mirror.h"

#include "platform/linux/bus_activation.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBusMirror, "mivo.platform.dbus")

namespace mivo {

namespace {
constexpr int kCallTimeoutMs = 10'000;
}

BusNameOwner::BusNameOwner(QDBusConnection bus, QString service, QObject* parent)
    : BusNameOwner(std::move(bus), std::move(service), Activation::ignored, parent) {}

BusNameOwner::BusNameOwner(QDBusConnection bus, QString service, Activation activation, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_service(std::move(service))
    , m_activation(activation) {
    m_watcher = new QDBusServiceWatcher(m_service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                ++m_changes;
                setOwner(newOwner);
                if (newOwner.isEmpty()) {
                    askWhetherStartable();
                }
            });
    askWhetherStartable();
    auto question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    question << m_service;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(question, kCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, changesBefore = m_changes](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                // An owner change seen meanwhile is newer than this answer.
                if (m_changes == changesBefore && reply.type() == QDBusMessage::ReplyMessage &&
                    reply.signature() == u"s") {
                    setOwner(reply.arguments().constFirst().toString());
                }
            });
}

void BusNameOwner::askWhetherStartable() {
    if (m_activation != Activation::followed) {
        return;
    }
    auto* call =
        new QDBusPendingCallWatcher(m_bus.asyncCall(activatableNamesQuestion(), kCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question = ++m_startableQuestions](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // A later question is newer than this answer; an unanswered one keeps what was known.
                const std::optional<bool> startable = listsActivatable(finished->reply(), m_service);
                if (question == m_startableQuestions && startable) {
                    m_startable = *startable;
                }
            });
}

bool BusNameOwner::sent(const QDBusMessage& message) const {
    return !m_owner.isEmpty() && message.service() == m_owner;
}

void BusNameOwner::answeredBy(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || !reply.service().startsWith(u':')) {
        return;
    }
    ++m_changes;
    setOwner(reply.service());
}

void BusNameOwner::setOwner(const QString& owner) {
    if (owner == m_owner) {
        return;
    }
    m_owner = owner;
    emit ownerChanged(m_owner);
}

BusPropertyMirror::BusPropertyMirror(QDBusConnection bus, const BusNameOwner& owner, QString path,
                                     QString interface, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_owner(owner)
    , m_path(std::move(path))
    , m_interface(std::move(interface)) {
    if (!m_bus.connect(QString(), m_path, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this,
                       SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)))) {
        qCWarning(lcBusMirror) << "Cannot follow" << m_interface << "at" << m_path;
    }
    connect(&m_owner, &BusNameOwner::ownerChanged, this, [this](const QString& newOwner) {
        if (newOwner.isEmpty()) {
            ++m_reads;
            const bool wasReady = std::exchange(m_ready, false);
            m_properties.clear();
            if (wasReady) {
                emit changed();
            }
        } else {
            readAll();
        }
    });
    // The service may be there before its owner is known: ask at once (a bus-activated
    // service starts on this call).
    readAll();
}

void BusPropertyMirror::readAll() {
    auto message = QDBusMessage::createMethodCall(m_owner.service(), m_path,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("GetAll"));
    message << m_interface;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, read = ++m_reads](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // A later read (or the service going) wins.
                if (read != m_reads) {
                    return;
                }
                const QDBusMessage reply = finished->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    qCDebug(lcBusMirror)
                        << "No properties of" << m_interface << "at" << m_path << reply.errorMessage();
                    return;
                }
                m_properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
                m_ready = true;
                emit changed();
            });
}

void BusPropertyMirror::onPropertiesChanged(const QString& interface, const QVariantMap& changedProperties,
                                            const QStringList& invalidated) {
    if (!calledFromDBus() || !m_owner.sent(message()) || interface != m_interface) {
        return;
    }
    if (!invalidated.isEmpty()) {
        readAll();
    }
    for (auto it = changedProperties.begin(); it != changedProperties.end(); ++it) {
        m_properties.insert(it.key(), it.value());
    }
    if (m_ready && !changedProperties.isEmpty()) {
        emit changed();
    }
}

} // namespace mivo
