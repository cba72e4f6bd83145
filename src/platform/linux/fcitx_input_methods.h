#pragma once

#include "platform/input_sources.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace mivo {

/// The input methods of the running Fcitx 5 (its current group: keyboard layouts such as
/// "keyboard-us" and engines such as "pinyin"), through its controller on the session bus.
/// Kept current when Fcitx starts, stops or changes its groups. Main thread only.
class FcitxInputMethods final : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    /// Starts without a bus: not running, until `attachBus`.
    explicit FcitxInputMethods(QObject* parent = nullptr);
    ~FcitxInputMethods() override;

    /// Starts following Fcitx on `bus` (once; a later call is ignored). Nothing here waits on
    /// the bus: the owner is watched and asked for asynchronously.
    void attachBus(QDBusConnection bus);

    /// Whether Fcitx answered the last reading; while it does, it owns the keyboard layouts.
    bool isRunning() const { return m_running; }
    /// Whether the bus has told once whether Fcitx runs and, if so, its input methods.
    bool hasAnswered() const { return m_answered; }
    /// The input methods of the current group in their order; empty while Fcitx is not running.
    QList<InputSourceDescription> inputMethods() const { return m_inputMethods; }

    /// Asks Fcitx to switch to the input method with this identifier.
    QCoro::Task<qint32> select(QString id);

signals:
    /// The running state or the list changed, or the first answer came.
    void inputMethodsChanged();

private slots:
    void refresh();
    void onGroupsChanged();

private:
    using ReplyHandler = void (FcitxInputMethods::*)(quint64 generation, const QDBusMessage& reply);

    void call(const QString& method, const QVariantList& arguments, quint64 generation, ReplyHandler handler);
    void onCurrentGroup(quint64 generation, const QDBusMessage& reply);
    void onGroupInfo(quint64 generation, const QDBusMessage& reply);
    void onAvailableInputMethods(quint64 generation, const QDBusMessage& reply);
    void publish(bool running, QList<InputSourceDescription> inputMethods);

    std::optional<QDBusConnection> m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    /// Fcitx's unique bus name; group changes from anyone else are ignored.
    QString m_owner;
    quint64 m_ownerChanges = 0;
    quint64 m_generation = 0;
    /// The current group's input method identifiers, between the two readings of a refresh.
    QStringList m_groupItems;
    bool m_running = false;
    bool m_answered = false;
    QList<InputSourceDescription> m_inputMethods;
};

} // namespace mivo
