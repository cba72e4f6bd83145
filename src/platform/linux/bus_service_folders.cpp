#include "platform/linux/bus_service_folders.h"

#include "platform/linux/inotify_folder_watcher.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcBusServices, "mivo.platform.busservices")

namespace mivo {

namespace {

constexpr int kCallTimeoutMs = 10'000;
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// Where Debian's dbus installs its configuration and its own service folder.
const QString kSessionConfiguration = QStringLiteral("/usr/share/dbus-1/session.conf");
const QString kSystemConfiguration = QStringLiteral("/usr/share/dbus-1/system.conf");
const QString kDataFolder = QStringLiteral("/usr/share");
// A command line and the variables of a bus daemon are small; past this they are not one's.
constexpr qint64 kMaxCommandLineBytes = 64 * 1024;
constexpr qint64 kMaxEnvironmentBytes = 1024 * 1024;

QDBusMessage busCall(const QString& method) {
    return QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, method);
}

QString fullPath(const QString& folder, const QString& path) {
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir(folder).filePath(path));
}

QStringList standardSessionFolders(const QHash<QString, QString>& environment) {
    QStringList folders;
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty()) {
        folders << runtime + QStringLiteral("/dbus-1/services");
    }
    QString dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (dataHome.isEmpty() && !environment.value(QStringLiteral("HOME")).isEmpty()) {
        dataHome = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share");
    }
    if (!dataHome.isEmpty()) {
        folders << dataHome + QStringLiteral("/dbus-1/services");
    }
    QString dataDirs = environment.value(QStringLiteral("XDG_DATA_DIRS"));
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& folder : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        folders << folder + QStringLiteral("/dbus-1/services");
    }
    folders << kDataFolder + QStringLiteral("/dbus-1/services");
    return folders;
}

class ConfigurationReader {
public:
    ConfigurationReader(const QHash<QString, QString>& environment,
                        const std::function<std::optional<QByteArray>(const QString&)>& read,
                        const std::function<QStringList(const QString&)>& listFolder)
        : m_environment(environment)
        , m_read(read)
        , m_listFolder(listFolder) {}

    void readFile(const QString& path, int depth) {
        if (depth > BusConfiguration::kMaxIncludeDepth || m_files >= BusConfiguration::kMaxFiles) {
            return;
        }
        ++m_files;
        const std::optional<QByteArray> text = m_read(path);
        if (!text || text->size() > BusConfiguration::kMaxFileBytes) {
            return;
        }
        const QString folder = QFileInfo(path).absolutePath();
        QXmlStreamReader xml(*text);
        while (!xml.atEnd() && !xml.hasError()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            const QStringView name = xml.name();
            if (name == u"servicedir") {
                const QString path = xml.readElementText().trimmed();
                // An element the file breaks off in names nothing.
                if (!path.isEmpty() && !xml.hasError()) {
                    add(fullPath(folder, path));
                }
            } else if (name == u"standard_session_servicedirs") {
                for (const QString& standard : standardSessionFolders(m_environment)) {
                    add(standard);
                }
            } else if (name == u"include") {
                // SELinux's own files are for the system bus's policy, never a service folder.
                const bool selinux =
                    xml.attributes().value(QStringLiteral("if_selinux_enabled")) == u"yes" ||
                    xml.attributes().value(QStringLiteral("selinux_root_relative")) == u"yes";
                const QString included = xml.readElementText().trimmed();
                if (!selinux && !included.isEmpty() && !xml.hasError()) {
                    readFile(fullPath(folder, included), depth + 1);
                }
            } else if (name == u"includedir") {
                const QString text = xml.readElementText().trimmed();
                if (text.isEmpty() || xml.hasError()) {
                    continue;
                }
                const QString includedFolder = fullPath(folder, text);
                QStringList names = m_listFolder(includedFolder);
                names.sort();
                for (const QString& file : std::as_const(names)) {
                    if (file.endsWith(QStringLiteral(".conf"))) {
                        readFile(QDir(includedFolder).filePath(file), depth + 1);
                    }
                }
            }
        }
    }

    QStringList folders() const { return m_folders; }

private:
    void add(const QString& folder) {
        if (!folder.isEmpty() && !m_folders.contains(folder)) {
            m_folders << folder;
        }
    }

    const QHash<QString, QString>& m_environment;
    const std::function<std::optional<QByteArray>(const QString&)>& m_read;
    const std::function<QStringList(const QString&)>& m_listFolder;
    QStringList m_folders;
    int m_files = 0;
};

std::optional<QByteArray> readBounded(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // One byte past the limit tells a file that is too long from one that just fits.
    QByteArray text = file.read(limit + 1);
    if (text.size() > limit) {
        return std::nullopt;
    }
    return text;
}

QList<QByteArray> nulSeparated(const QByteArray& text) {
    QList<QByteArray> items = text.split('\0');
    if (!items.isEmpty() && items.constLast().isEmpty()) {
        items.removeLast();
    }
    return items;
}

} // namespace

QStringList
BusConfiguration::serviceFolders(const QString& configurationFile, const QHash<QString, QString>& environment,
                                 const std::function<std::optional<QByteArray>(const QString&)>& read,
                                 const std::function<QStringList(const QString&)>& listFolder) {
    ConfigurationReader reader(environment, read, listFolder);
    reader.readFile(configurationFile, 0);
    return reader.folders();
}

QString BusConfiguration::configurationFile(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QStringLiteral("--config-file="))) {
            return argument.mid(qsizetype(sizeof("--config-file=") - 1));
        }
        if (argument == u"--config-file" && i + 1 < arguments.size()) {
            return arguments[i + 1];
        }
    }
    return arguments.contains(QStringLiteral("--system")) ? kSystemConfiguration : kSessionConfiguration;
}

QStringList BusConfiguration::serviceFoldersOfDaemon(std::optional<qint64> pid) {
    QStringList arguments;
    QHash<QString, QString> environment;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString& name : own.keys()) {
        environment.insert(name, own.value(name));
    }
    if (pid && *pid > 0) {
        const QString process = QStringLiteral("/proc/%1/").arg(*pid);
        if (const auto commandLine = readBounded(process + QStringLiteral("cmdline"), kMaxCommandLineBytes)) {
            for (const QByteArray& argument : nulSeparated(*commandLine)) {
                arguments << QString::fromLocal8Bit(argument);
            }
        }
        // Only a bus daemon's variables are the bus's (a process of another namespace may
        // carry the number).
        if (!arguments.isEmpty() && QFileInfo(arguments.constFirst()).fileName().startsWith(u"dbus-")) {
            if (const auto variables =
                    readBounded(process + QStringLiteral("environ"), kMaxEnvironmentBytes)) {
                environment.clear();
                for (const QByteArray& variable : nulSeparated(*variables)) {
                    const qsizetype equals = variable.indexOf('=');
                    if (equals > 0) {
                        environment.insert(QString::fromLocal8Bit(variable.left(equals)),
                                           QString::fromLocal8Bit(variable.mid(equals + 1)));
                    }
                }
            }
        }
    }
    return serviceFolders(
        configurationFile(arguments), environment,
        [](const QString& path) { return readBounded(path, kMaxFileBytes); },
        [](const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Readable); });
}

BusServiceFolders::BusServiceFolders(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_watcher(std::make_unique<InotifyFolderWatcher>(clock)) {}

BusServiceFolders::~BusServiceFolders() {
    *m_alive = false;
    // The watches before the watcher they belong to.
    m_watches.clear();
}

void BusServiceFolders::attachBus(QDBusConnection bus) {
    if (m_bus || !bus.isConnected()) {
        return;
    }
    m_bus = bus;
    m_finding = findFolders(std::move(bus));
}

QCoro::Task<void> BusServiceFolders::findFolders(QDBusConnection bus) {
    auto alive = m_alive;
    // The bus names its own process: its command line names its configuration.
    QDBusMessage question = busCall(QStringLiteral("GetConnectionUnixProcessID"));
    question << kBusService;
    const QDBusPendingCall call = bus.asyncCall(question, kCallTimeoutMs);
    const QDBusMessage reply = co_await qCoro(call).waitForFinished();
    if (!*alive) {
        co_return;
    }
    std::optional<qint64> pid;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == u"u") {
        pid = reply.arguments().constFirst().toLongLong();
    }
    const QStringList folders =
        co_await QtConcurrent::run([pid] { return BusConfiguration::serviceFoldersOfDaemon(pid); });
    if (!*alive) {
        co_return;
    }
    m_folders = folders;
    for (const QString& folder : folders) {
        if (auto watch = m_watcher->watch(folder, [this] { folderChanged(); })) {
            m_watches.push_back(std::move(watch));
        }
    }
    qCDebug(lcBusServices) << "Watching the session bus's service folders" << m_folders;
    emit watching();
}

void BusServiceFolders::folderChanged() {
    if (m_asking != Asking::idle) {
        m_asking = Asking::askingAgain;
        return;
    }
    m_asking = Asking::asking;
    m_rereading = askBusToReread();
}

QCoro::Task<void> BusServiceFolders::askBusToReread() {
    auto alive = m_alive;
    do {
        m_asking = Asking::asking;
        // The bus's own reading of the change (it watches these folders too) may still be to
        // come; this call reads them now, and every question sent after it sees its result.
        const QDBusPendingCall call =
            m_bus->asyncCall(busCall(QStringLiteral("ReloadConfig")), kCallTimeoutMs);
        const QDBusMessage reply = co_await qCoro(call).waitForFinished();
        if (!*alive) {
            co_return;
        }
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qCDebug(lcBusServices) << "The session bus did not read its configuration again:"
                                   << reply.errorMessage();
        }
        emit servicesChanged();
        if (!*alive) {
            co_return;
        }
    } while (m_asking == Asking::askingAgain);
    m_asking = Asking::idle;
}

} // namespace mivo
