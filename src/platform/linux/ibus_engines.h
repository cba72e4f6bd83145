#pragma once

#include "platform/input_sources.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <optional>

class QDBusMessage;
class QFileSystemWatcher;

namespace mivo {

/// The engines of a running IBus daemon ("xkb:us::eng", "pinyin", ...), through IBus's own bus:
/// a D-Bus daemon of its own, whose address is $IBUS_ADDRESS or the one in the address file that
/// the daemon writes under ~/.config/ibus/bus/ (named for the machine and the display). The file's
/// folder is watched, so a daemon started, restarted or ended later is followed; the daemon's
/// RegistryChanged and GlobalEngineChanged signals keep the list and the current engine current.
/// Connecting runs on a worker thread with a bound; every call is asynchronous. Main thread only.
///
/// Without a daemon it lists nothing and says nothing.
class IBusEngines final : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    /// Looks for the daemon at once.
    explicit IBusEngines(QObject* parent = nullptr);
    ~IBusEngines() override;

    /// Whether the daemon answered the last reading of its engines.
    bool isRunning() const { return m_running; }
    /// The daemon's active engines (those the desktop preloaded), or every engine it knows when
    /// none is active, as it orders them; empty while it is not running. Names are the engines'
    /// long names, languages their language codes.
    QList<InputSourceDescription> engines() const { return m_engines; }
    /// The global engine's name; empty while there is none or the daemon is not running.
    QString currentEngine() const { return m_current; }

    /// Asks the daemon to make the listed engine with this name the global one.
    QCoro::Task<qint32> select(QString id);

    /// The daemon's bus address from the contents of its address file: nothing when the file
    /// names none, or names the process of a daemon that is gone (`processAlive`).
    static std::optional<QString> addressFromFile(const QByteArray& contents,
                                                  bool (*processAlive)(qint64 pid));
    /// The address file this session's daemon writes: $IBUS_ADDRESS_FILE, else the file under
    /// the user's configuration folder named for the machine id and the display.
    static QString addressFilePath();

signals:
    /// The running state or the list changed.
    void enginesChanged();
    /// The global engine changed, here or from outside.
    void currentEngineChanged();

private slots:
    void onGlobalEngineChanged(const QString& engine);
    void onRegistryChanged();
    void onDisconnected();

private:
    using ReplyHandler = void (IBusEngines::*)(quint64 generation, const QDBusMessage& reply);

    bool fromDaemon() const;
    /// Watches the address file's folder, or the nearest one above it; whether that changed.
    bool watchAddressFile();
    void lookForDaemon();
    void connectTo(const QString& address);
    void attach(QDBusConnection bus, const QString& address);
    void drop();
    void refresh();
    void readProperty(const QString& property, quint64 generation, ReplyHandler handler);
    void onActiveEngines(quint64 generation, const QDBusMessage& reply);
    void onAllEngines(quint64 generation, const QDBusMessage& reply);
    void onGlobalEngine(quint64 generation, const QDBusMessage& reply);
    void publish(bool running, QList<InputSourceDescription> engines);
    void setCurrent(const QString& engine);

    QString m_addressFile;
    QFileSystemWatcher* m_watcher = nullptr;
    std::optional<QDBusConnection> m_bus;
    /// The address connected to or being connected to.
    QString m_address;
    QString m_connectionName;
    quint64 m_attempts = 0;
    quint64 m_generation = 0;
    quint64 m_currentChanges = 0;
    bool m_running = false;
    QList<InputSourceDescription> m_engines;
    QString m_current;
};

} // namespace mivo
