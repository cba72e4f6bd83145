#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusMessage;
class QDBusServiceWatcher;

namespace mivo {

/// Which unique name owns a well-known bus name, followed without ever blocking: a watcher
/// for changes and one asynchronous question at start.
class BusNameOwner final : public QObject {
    Q_OBJECT
public:
    /// `followed`: whether the bus can start the service is learned too (`isPresent`).
    enum class Activation { ignored, followed };

    BusNameOwner(QDBusConnection bus, QString service, QObject* parent = nullptr);
    BusNameOwner(QDBusConnection bus, QString service, Activation activation, QObject* parent = nullptr);

    const QString& service() const { return m_service; }
    /// Empty while nobody owns the name (or the answer is still out).
    const QString& owner() const { return m_owner; }
    /// Whether the service runs or, with `Activation::followed`, the bus starts it on a call:
    /// asked at start and again whenever the owner leaves (its service file may have gone with
    /// it). A call to the service's name, which allows that start by default, reaches it then.
    bool isPresent() const { return !m_owner.isEmpty() || m_startable; }
    /// Whether `message` came from the owner; signals match no service (QtDBus would look the
    /// owner up with a blocking call), so every handler checks its sender here.
    bool sent(const QDBusMessage& message) const;
    /// Takes the sender of `reply`, an answer to a call made to the service's name, as the
    /// owner: it is newer than any owner lookup still out, and a handler that starts taking
    /// signals once that answer is in must not drop the first ones for want of the lookup.
    void answeredBy(const QDBusMessage& reply);
    /// With `Activation::followed`: asks the bus again whether it can start the service (its
    /// service folders changed). The answer is newer than any question still out.
    void askWhetherStartable();

signals:
    /// The owner changed, or was first learned; empty when the name has no owner.
    void ownerChanged(const QString& owner);

private:
    void setOwner(const QString& owner);

    QDBusConnection m_bus;
    QString m_service;
    QString m_owner;
    QDBusServiceWatcher* m_watcher = nullptr;
    quint64 m_changes = 0;
    Activation m_activation = Activation::ignored;
    bool m_startable = false;
    quint64 m_startableQuestions = 0;
};

/// The properties of one interface of one bus object, mirrored in memory: read whole (GetAll,
/// asynchronously) whenever the service gets an owner, and merged from its PropertiesChanged
/// signals (taken only from that owner; an invalidated property is read again).
class BusPropertyMirror final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    BusPropertyMirror(QDBusConnection bus, const BusNameOwner& owner, QString path, QString interface,
                      QObject* parent = nullptr);

    const QString& path() const { return m_path; }
    /// Whether the properties have been read and the service still runs.
    bool isReady() const { return m_ready; }
    QVariant value(const QString& name) const { return m_properties.value(name); }
    const QVariantMap& properties() const { return m_properties; }

signals:
    /// Properties were read or changed, or the service went (`isReady` false then).
    void changed();

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void readAll();

    QDBusConnection m_bus;
    const BusNameOwner& m_owner;
    QString m_path;
    QString m_interface;
    QVariantMap m_properties;
    bool m_ready = false;
    quint64 m_reads = 0;
};

} // namespace mivo
