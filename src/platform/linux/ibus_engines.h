#pragma once

#include "platform/input_sources.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class QDBusMessage;
class QFileSystemWatcher;

namespace mivo {

class GSettingsKey;

/// The engines of a running IBus daemon ("xkb:us::eng", "pinyin", ...), through IBus's own bus:
/// a D-Bus daemon of its own, whose address is $IBUS_ADDRESS or the one in the address file that
/// the daemon writes under ~/.config/ibus/bus/ (named for the machine and the display). The file
/// and its folder are watched, so a daemon started, restarted or ended later is followed; the daemon's
/// RegistryChanged and GlobalEngineChanged signals keep the list and the current engine current.
/// Connecting runs on a worker thread with a bound; every call is asynchronous. Main thread only.
///
/// The engines listed are those the user enabled, in the user's order: IBus's own setting
/// (org.freedesktop.ibus.general preload-engines), else the desktop's input sources' IBus
/// engines (org.gnome.desktop.input-sources sources), read and followed through `GSettingsKey`
/// while the daemon is followed. Where neither names an engine the daemon knows, the engines a
/// panel made active are listed, else every engine the daemon knows.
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
    /// Whether it is known once whether a daemon runs and, if one does, its engines as the
    /// user's settings choose them.
    bool hasAnswered() const { return m_answered; }
    /// The engines the user enabled that the daemon knows, in the user's order; else the
    /// daemon's active engines (those a panel preloaded), or every engine it knows when none is
    /// active, as it orders them; empty while it is not running. Names are the engines' long
    /// names, languages their language codes.
    QList<InputSourceDescription> engines() const { return m_engines; }
    /// The global engine's name; empty while there is none or the daemon is not running.
    QString currentEngine() const { return m_current; }

    /// Asks the daemon to make the listed engine with this name the global one (an engine the
    /// user did not enable is not listed: no such source).
    QCoro::Task<qint32> select(QString id);

    /// The daemon's bus address from the contents of its address file: nothing when the file
    /// names none, or names the process of a daemon that is gone (`processAlive`).
    static std::optional<QString> addressFromFile(const QByteArray& contents,
                                                  bool (*processAlive)(qint64 pid));
    /// The address file this session's daemon writes: $IBUS_ADDRESS_FILE, else the file under
    /// the user's configuration folder named for the machine id and the display.
    static QString addressFilePath();
    /// The engines named, in order, by the GVariant texts of preload-engines ("['pinyin']") or,
    /// where that names none, by the IBus entries of the desktop's sources
    /// ("[('xkb', 'us'), ('ibus', 'pinyin')]"); none for text that is empty or not such a list.
    static QStringList enabledEngines(QStringView preloadEngines, QStringView desktopSources);

signals:
    /// The running state or the list changed, or the first answer came.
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
    /// Reads and follows the settings that name the user's engines, or stops.
    void followEnabledEngines(bool follow);
    void refresh();
    void readProperty(const QString& property, quint64 generation, ReplyHandler handler);
    void onActiveEngines(quint64 generation, const QDBusMessage& reply);
    void onAllEngines(quint64 generation, const QDBusMessage& reply);
    void onGlobalEngine(quint64 generation, const QDBusMessage& reply);
    /// Publishes the engines to list, once the daemon's lists are read.
    void list();
    void publish(bool running, QList<InputSourceDescription> engines);
    void setCurrent(const QString& engine);
    void markAnswered();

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
    std::unique_ptr<GSettingsKey> m_preloadKey;
    std::unique_ptr<GSettingsKey> m_sourcesKey;
    /// The settings' values as GVariant text; empty while not read.
    QString m_preloadEngines;
    QString m_desktopSources;
    /// The daemon's lists, and whether both are read.
    QList<InputSourceDescription> m_activeEngines;
    QList<InputSourceDescription> m_knownEngines;
    bool m_listed = false;
    bool m_preloadRead = false;
    bool m_sourcesRead = false;
    bool m_answered = false;
    QList<InputSourceDescription> m_engines;
    QString m_current;
};

} // namespace mivo
