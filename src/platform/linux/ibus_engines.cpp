#include "platform/linux/ibus_engines.h"

#include "platform/linux/bus_probe.h"
#include "platform/linux/gsettings_key.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <qcoro/qcorodbuspendingcall.h>

namespace mivo {

namespace {

Q_LOGGING_CATEGORY(lcIBus, "mivo.platform.ibus", QtInfoMsg)

const QString kService = QStringLiteral("org.freedesktop.IBus");
const QString kPath = QStringLiteral("/org/freedesktop/IBus");
const QString kInterface = QStringLiteral("org.freedesktop.IBus");

// The daemon answers at once when it runs; a hung one must not hold a reading or a selection
// for the bus's default 25 s.
constexpr int kCallTimeoutMs = 3000;
// The handshake of a daemon that takes the connection and stays silent.
constexpr std::chrono::milliseconds kConnectBound{2000};

// The engines the user enabled: IBus's own list, else the desktop's input sources.
const QString kIBusSchema = QStringLiteral("org.freedesktop.ibus.general");
const QString kPreloadKey = QStringLiteral("preload-engines");
const QString kDesktopSchema = QStringLiteral("org.gnome.desktop.input-sources");
const QString kSourcesKey = QStringLiteral("sources");

bool processAlive(qint64 pid) {
    // EPERM: alive, someone else's.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QString machineId() {
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QString id = QString::fromLatin1(file.read(64)).trimmed();
            if (!id.isEmpty()) {
                return id;
            }
        }
    }
    return {};
}

QDBusMessage propertyRead(const QString& property) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << kInterface << property;
    return message;
}

// One engine description: (type name, attachments, name, long name, description, language,
// then fields that differ between versions).
std::optional<InputSourceDescription> engineFrom(const QDBusArgument& argument) {
    if (argument.currentType() != QDBusArgument::StructureType) {
        return std::nullopt;
    }
    QString typeName;
    QVariantMap attachments;
    QString name;
    QString longName;
    QString description;
    QString language;
    argument.beginStructure();
    argument >> typeName >> attachments >> name >> longName >> description >> language;
    argument.endStructure();
    if (typeName != u"IBusEngineDesc" || name.isEmpty() || longName.isEmpty()) {
        return std::nullopt;
    }
    return InputSourceDescription{name, longName, language};
}

// The value of a property read, out of its variants (a property of type "v" comes as a variant
// in a variant); nothing when it is not a container.
std::optional<QDBusArgument> propertyValue(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"v") {
        return std::nullopt;
    }
    QVariant value = reply.arguments().constFirst();
    for (int depth = 0; depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        return std::nullopt;
    }
    return value.value<QDBusArgument>();
}

// The engines of an "av" of descriptions; nothing when the reply is not one.
std::optional<QList<InputSourceDescription>> enginesFrom(const QDBusMessage& reply) {
    const std::optional<QDBusArgument> list = propertyValue(reply);
    if (!list || list->currentSignature() != u"av") {
        return std::nullopt;
    }
    QList<InputSourceDescription> engines;
    list->beginArray();
    while (!list->atEnd()) {
        QDBusVariant element;
        *list >> element;
        const QVariant value = element.variant();
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            if (auto engine = engineFrom(value.value<QDBusArgument>())) {
                const bool seen =
                    std::any_of(engines.cbegin(), engines.cend(),
                                [&](const InputSourceDescription& e) { return e.id == engine->id; });
                if (!seen) {
                    engines.append(std::move(*engine));
                }
            }
        }
    }
    list->endArray();
    return engines;
}

} // namespace

QStringList IBusEngines::enabledEngines(QStringView preloadEngines, QStringView desktopSources) {
    QStringList engines;
    // preload-engines: an array of engine names.
    for (const QStringList& item : GSettingsKey::stringItems(preloadEngines).value_or(QList<QStringList>())) {
        if (item.size() == 1 && !item.constFirst().isEmpty()) {
            engines.append(item.constFirst());
        }
    }
    if (!engines.isEmpty()) {
        return engines;
    }
    // The desktop's sources: ('ibus', engine) and ('xkb', layout) pairs; its layouts are not
    // IBus's.
    for (const QStringList& item : GSettingsKey::stringItems(desktopSources).value_or(QList<QStringList>())) {
        if (item.size() == 2 && item.constFirst() == u"ibus" && !item.constLast().isEmpty()) {
            engines.append(item.constLast());
        }
    }
    return engines;
}

std::optional<QString> IBusEngines::addressFromFile(const QByteArray& contents, bool (*alive)(qint64 pid)) {
    QString address;
    std::optional<qint64> pid;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('#')) {
            continue;
        }
        if (line.startsWith("IBUS_ADDRESS=")) {
            address = QString::fromUtf8(line.mid(int(sizeof("IBUS_ADDRESS=") - 1)));
        } else if (line.startsWith("IBUS_DAEMON_PID=")) {
            bool ok = false;
            const qint64 value = line.mid(int(sizeof("IBUS_DAEMON_PID=") - 1)).toLongLong(&ok);
            pid = ok ? value : 0;
        }
    }
    // A daemon that ended leaves its file behind.
    if (address.isEmpty() || (pid && !alive(*pid))) {
        return std::nullopt;
    }
    return address;
}

QString IBusEngines::addressFilePath() {
    const QString named = qEnvironmentVariable("IBUS_ADDRESS_FILE");
    if (!named.isEmpty()) {
        return named;
    }
    // As the daemon names it: "<machine id>-unix-<Wayland display>" under Wayland, else
    // "<machine id>-<host or unix>-<display number>".
    QString host = QStringLiteral("unix");
    QString display;
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty()) {
        display = wayland;
    } else {
        const QString x = qEnvironmentVariable("DISPLAY");
        const qsizetype colon = x.lastIndexOf(u':');
        if (colon > 0) {
            host = x.left(colon);
        }
        display = colon >= 0 ? x.mid(colon + 1).section(u'.', 0, 0) : QString();
        if (display.isEmpty()) {
            display = QStringLiteral("0");
        }
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ibus/bus/%1-%2-%3").arg(machineId(), host, display);
}

IBusEngines::IBusEngines(QObject* parent)
    : QObject(parent) {
    const QString address = qEnvironmentVariable("IBUS_ADDRESS");
    if (!address.isEmpty()) {
        // Named by the session: no file to follow.
        connectTo(address);
        return;
    }
    m_addressFile = addressFilePath();
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchAddressFile();
        lookForDaemon();
        // The daemon may have made the folder meanwhile: what it writes there from now on is
        // seen, what it wrote before is read now.
        if (watchAddressFile()) {
            lookForDaemon();
        }
    });
    // The daemon empties the file and then writes it: its folder tells of the new file, the
    // file itself of what is written into it.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { lookForDaemon(); });
    watchAddressFile();
    lookForDaemon();
}

IBusEngines::~IBusEngines() {
    followEnabledEngines(false);
    if (!m_connectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
}

bool IBusEngines::watchAddressFile() {
    // The file's folder, or the nearest one above it that exists: the daemon creates the rest.
    QDir folder = QFileInfo(m_addressFile).dir();
    for (int up = 0; up < 3 && !folder.exists(); ++up) {
        folder.setPath(QFileInfo(folder.path()).path());
    }
    const QString path = folder.path();
    if (!folder.exists() || m_watcher->directories().contains(path)) {
        return false;
    }
    if (!m_watcher->directories().isEmpty()) {
        m_watcher->removePaths(m_watcher->directories());
    }
    return m_watcher->addPath(path);
}

void IBusEngines::lookForDaemon() {
    // Watched before it is read: what is written after this reading is seen.
    if (QFileInfo::exists(m_addressFile) && !m_watcher->files().contains(m_addressFile)) {
        m_watcher->addPath(m_addressFile);
    }
    QFile file(m_addressFile);
    std::optional<QString> address;
    // A few hundred bytes; the daemon writes it whole.
    if (file.open(QIODevice::ReadOnly)) {
        address = addressFromFile(file.read(4096), &processAlive);
    }
    if (!address) {
        drop();
        markAnswered();
        return;
    }
    if (*address != m_address) {
        connectTo(*address);
    }
}

void IBusEngines::connectTo(const QString& address) {
    drop();
    m_address = address;
    // Read while the bus is being connected, so that the first list is most often the user's.
    followEnabledEngines(true);
    const quint64 attempt = ++m_attempts;
    // Connection names are the process's: one per attempt of any instance.
    static std::atomic<quint64> connections{0};
    const QString name = QStringLiteral("mivo_ibus_%1").arg(++connections);
    // QtDBus's handshake waits for the bus without a limit: first check that it answers. The
    // daemon listens on a Unix socket; an address that cannot be checked is not followed.
    auto connecting = QtConcurrent::run([address, name]() -> std::optional<QDBusConnection> {
        if (!busAnswers(address.toUtf8(), kConnectBound).value_or(false)) {
            return std::nullopt;
        }
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(name);
            return std::nullopt;
        }
        return bus;
    });
    auto* watcher = new QFutureWatcher<std::optional<QDBusConnection>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, attempt, name, address] {
        watcher->deleteLater();
        const std::optional<QDBusConnection> bus = watcher->result();
        if (!bus) {
            qCDebug(lcIBus) << "no IBus daemon answers at" << address;
            // The next change of the address file tries again, even with the same address.
            if (attempt == m_attempts) {
                m_address.clear();
                followEnabledEngines(false);
                markAnswered();
            }
            return;
        }
        // A later address or an ending daemon made this attempt moot.
        if (attempt != m_attempts || address != m_address) {
            QDBusConnection::disconnectFromBus(name);
            return;
        }
        m_connectionName = name;
        attach(*bus, address);
    });
    watcher->setFuture(connecting);
}

void IBusEngines::attach(QDBusConnection bus, const QString& address) {
    m_bus = std::move(bus);
    qCDebug(lcIBus) << "following the IBus daemon at" << address;
    // No service in the matches: naming one makes QtDBus ask for its owner with a blocking
    // call. The sender is checked instead.
    m_bus->connect(QString(), kPath, kInterface, QStringLiteral("GlobalEngineChanged"), this,
                   SLOT(onGlobalEngineChanged(QString)));
    m_bus->connect(QString(), kPath, kInterface, QStringLiteral("RegistryChanged"), this,
                   SLOT(onRegistryChanged()));
    m_bus->connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                   QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                   SLOT(onDisconnected()));
    refresh();
}

void IBusEngines::drop() {
    ++m_attempts;
    ++m_generation;
    m_address.clear();
    if (m_bus) {
        m_bus->disconnect(QString(), kPath, kInterface, QStringLiteral("GlobalEngineChanged"), this,
                          SLOT(onGlobalEngineChanged(QString)));
        m_bus->disconnect(QString(), kPath, kInterface, QStringLiteral("RegistryChanged"), this,
                          SLOT(onRegistryChanged()));
        m_bus->disconnect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                          QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                          SLOT(onDisconnected()));
        m_bus.reset();
    }
    if (!m_connectionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(std::exchange(m_connectionName, QString()));
    }
    followEnabledEngines(false);
    m_activeEngines.clear();
    m_knownEngines.clear();
    m_listed = false;
    setCurrent(QString());
    publish(false, {});
}

void IBusEngines::followEnabledEngines(bool follow) {
    if (!follow) {
        m_preloadKey.reset();
        m_sourcesKey.reset();
        m_preloadEngines.clear();
        m_desktopSources.clear();
        m_preloadRead = false;
        m_sourcesRead = false;
        return;
    }
    if (m_preloadKey) {
        return;
    }
    // Without gsettings, or without either schema, the texts stay empty: no engine is named.
    m_preloadKey = std::make_unique<GSettingsKey>(kIBusSchema, kPreloadKey);
    connect(m_preloadKey.get(), &GSettingsKey::valueChanged, this, [this](const QString& value) {
        m_preloadEngines = value;
        m_preloadRead = true;
        list();
    });
    connect(m_preloadKey.get(), &GSettingsKey::unreadable, this, [this] {
        m_preloadRead = true;
        list();
    });
    m_sourcesKey = std::make_unique<GSettingsKey>(kDesktopSchema, kSourcesKey);
    connect(m_sourcesKey.get(), &GSettingsKey::valueChanged, this, [this](const QString& value) {
        m_desktopSources = value;
        m_sourcesRead = true;
        list();
    });
    connect(m_sourcesKey.get(), &GSettingsKey::unreadable, this, [this] {
        m_sourcesRead = true;
        list();
    });
}

bool IBusEngines::fromDaemon() const {
    // The daemon is the bus: its own signals come from its well-known name. One still queued
    // from a daemon that was replaced speaks for a bus no longer followed.
    return calledFromDBus() && !m_connectionName.isEmpty() && connection().name() == m_connectionName &&
           message().service() == kService;
}

void IBusEngines::onGlobalEngineChanged(const QString& engine) {
    if (fromDaemon()) {
        ++m_currentChanges;
        setCurrent(engine);
    }
}

void IBusEngines::onRegistryChanged() {
    if (fromDaemon()) {
        refresh();
    }
}

void IBusEngines::onDisconnected() {
    if (!calledFromDBus() || m_connectionName.isEmpty() || connection().name() != m_connectionName) {
        return;
    }
    // The daemon ended; a new one writes the address file again.
    qCDebug(lcIBus) << "the IBus daemon at" << m_address << "is gone";
    drop();
}

void IBusEngines::refresh() {
    if (!m_bus) {
        return;
    }
    const quint64 generation = ++m_generation;
    readProperty(QStringLiteral("ActiveEngines"), generation, &IBusEngines::onActiveEngines);
    readProperty(QStringLiteral("GlobalEngine"), generation, &IBusEngines::onGlobalEngine);
}

void IBusEngines::readProperty(const QString& property, quint64 generation, ReplyHandler handler) {
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus->asyncCall(propertyRead(property), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, handler](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // A refresh started later wins.
                if (generation == m_generation) {
                    (this->*handler)(generation, finished->reply());
                }
            });
}

void IBusEngines::onActiveEngines(quint64 generation, const QDBusMessage& reply) {
    std::optional<QList<InputSourceDescription>> active = enginesFrom(reply);
    if (!active) {
        qCDebug(lcIBus) << "no list of active engines:" << reply.errorMessage();
        m_listed = false;
        publish(false, {});
        markAnswered();
        return;
    }
    m_activeEngines = std::move(*active);
    // The user's engines are looked up among all the daemon knows.
    readProperty(QStringLiteral("Engines"), generation, &IBusEngines::onAllEngines);
}

void IBusEngines::onAllEngines(quint64, const QDBusMessage& reply) {
    std::optional<QList<InputSourceDescription>> engines = enginesFrom(reply);
    if (!engines) {
        qCDebug(lcIBus) << "no list of engines:" << reply.errorMessage();
        m_listed = false;
        publish(false, {});
        markAnswered();
        return;
    }
    m_knownEngines = std::move(*engines);
    m_listed = true;
    list();
}

void IBusEngines::list() {
    if (!m_listed) {
        return;
    }
    // The engines the user enabled, in the user's order, that the daemon knows.
    QList<InputSourceDescription> engines;
    for (const QString& id : enabledEngines(m_preloadEngines, m_desktopSources)) {
        const auto known =
            std::find_if(m_knownEngines.cbegin(), m_knownEngines.cend(),
                         [&](const InputSourceDescription& engine) { return engine.id == id; });
        const bool listed =
            std::any_of(engines.cbegin(), engines.cend(),
                        [&](const InputSourceDescription& engine) { return engine.id == id; });
        if (known != m_knownEngines.cend() && !listed) {
            engines.append(*known);
        }
    }
    // None enabled (or none of them known): those a panel preloaded, else every engine the
    // daemon knows, each of which can be made the global one.
    if (engines.isEmpty()) {
        engines = !m_activeEngines.isEmpty() ? m_activeEngines : m_knownEngines;
    }
    publish(true, std::move(engines));
    // The first list counts once the user's choice of engines is known (or cannot be).
    if (m_preloadRead && m_sourcesRead) {
        markAnswered();
    }
}

void IBusEngines::onGlobalEngine(quint64, const QDBusMessage& reply) {
    const quint64 changesBefore = m_currentChanges;
    // An error ("No global engine.") while none is set.
    QString engine;
    if (const std::optional<QDBusArgument> value = propertyValue(reply)) {
        if (auto description = engineFrom(*value)) {
            engine = description->id;
        }
    }
    // A change signalled meanwhile is newer than this answer.
    if (m_currentChanges == changesBefore) {
        setCurrent(engine);
    }
}

void IBusEngines::publish(bool running, QList<InputSourceDescription> engines) {
    if (running == m_running && engines == m_engines) {
        return;
    }
    m_running = running;
    m_engines = std::move(engines);
    emit enginesChanged();
}

void IBusEngines::markAnswered() {
    if (!m_answered) {
        m_answered = true;
        emit enginesChanged();
    }
}

void IBusEngines::setCurrent(const QString& engine) {
    if (engine == m_current) {
        return;
    }
    m_current = engine;
    emit currentEngineChanged();
}

QCoro::Task<qint32> IBusEngines::select(QString id) {
    const bool listed = std::any_of(m_engines.cbegin(), m_engines.cend(),
                                    [&](const InputSourceDescription& engine) { return engine.id == id; });
    if (!m_running || !listed || !m_bus) {
        co_return InputSources::sourceNotFound;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("SetGlobalEngine"));
    call << id;
    QDBusPendingCall pending = m_bus->asyncCall(call, kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcIBus) << "IBus refused to switch to the engine" << id << ":" << reply.errorMessage();
        co_return InputSources::selectionRefused;
    }
    co_return InputSources::selectionAccepted;
}

} // namespace mivo
