#include "platform/linux/linux_browser_bridge.h"

#include "platform/async_event.h"
#include "platform/bounded_wait.h"
#include "platform/clock.h"
#include "platform/file_access.h"
#include "platform/held_child_groups.h"
#include "platform/helper_files.h"
#include "platform/linux/browser_extension_protocol.h"
#include "platform/linux/desktop_entries.h"
#include "platform/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QtConcurrent>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <optional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mivo {

namespace protocol = browser_extension;

namespace {

/// Whether a browser is left to serve a start that ended with success: the running browser that
/// holds the profiles' lock, to which Chromium hands a second start (a browser left behind by its
/// launcher holds it too; helpers of a browser that was closed do not). The lock is a link to
/// "<host>-<process>"; one taken on another host cannot be checked from here and counts.
bool browserLeftRunning(const QString& profileRoot) {
    if (profileRoot.isEmpty()) {
        return false;
    }
    const QByteArray lockPath =
        QFile::encodeName(QDir(profileRoot).filePath(QStringLiteral("SingletonLock")));
    char target[512];
    const ssize_t length = ::readlink(lockPath.constData(), target, sizeof target);
    if (length <= 0 || std::size_t(length) >= sizeof target) {
        return false;
    }
    const QByteArray lock(target, length);
    const qsizetype dash = lock.lastIndexOf('-');
    bool isNumber = false;
    const qint64 holder = dash > 0 ? lock.mid(dash + 1).toLongLong(&isNumber) : 0;
    if (!isNumber || holder <= 0 || holder > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    if (lock.left(dash) != QSysInfo::machineHostName().toLocal8Bit()) {
        return true;
    }
    return ::kill(pid_t(holder), 0) == 0 || errno == EPERM;
}

/// Where the complaint begins when `line` is one of a shell running a script: the script's path
/// (as the browser's launcher runs it, from `exec` or through `env`), its line ("9", bash's
/// "line 9"), then what it says: "/usr/bin/chromium: 9: [: 1: unexpected operator".
std::optional<qsizetype> shellComplaintStart(const QByteArray& line) {
    const qsizetype colon = line.indexOf(": ");
    if (!line.startsWith('/') || colon < 2 || line.left(colon).contains(' ')) {
        return std::nullopt;
    }
    qsizetype at = colon + 2;
    if (line.mid(at, 5) == "line ") {
        at += 5;
    }
    const qsizetype number = at;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line.at(at)))) {
        ++at;
    }
    if (at == number || line.mid(at, 2) != ": ") {
        return std::nullopt;
    }
    return at + 2;
}

Q_LOGGING_CATEGORY(lcBrowser, "mivo.platform.browser")

using Operation = BrowserScriptOperation;

// The numbers a lost and a silent browser answer with, as the browsers' script system gives them.
constexpr qint64 kConnectionInvalid = kBrowserScriptConnectionLost;
constexpr qint64 kTimedOut = -1712;
// waitid's id type for a process descriptor (P_PIDFD).
constexpr idtype_t kWaitForProcessDescriptor = idtype_t(3);
// What a connection's buffer keeps of its room between messages.
constexpr qsizetype kKeptBufferBytes = 64 * 1024;

const QString kGoogleChrome = QStringLiteral("Google Chrome");
const QString kChromium = QStringLiteral("Chromium");

// Chromium's extension locations for a folder loaded unpacked (the extensions page, the
// command line): the extension is there only while its folder is.
constexpr int kUnpackedLocation = 4;
constexpr int kCommandLineLocation = 8;

/// Whether a profile's setting of the extension says it is switched off: reasons to keep it
/// disabled (a list, or a bit set in older profiles), or the older state 0.
bool settingIsOff(const QJsonObject& setting) {
    const QJsonValue reasons = setting.value(QStringLiteral("disable_reasons"));
    if ((reasons.isArray() && !reasons.toArray().isEmpty()) ||
        (reasons.isDouble() && reasons.toInteger() != 0)) {
        return true;
    }
    const QJsonValue state = setting.value(QStringLiteral("state"));
    return state.isDouble() && state.toInteger() == 0;
}

/// The extension's setting in one preferences file; empty when the file holds none.
QJsonObject extensionSetting(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll())
                                     .object()
                                     .value(QStringLiteral("extensions"))
                                     .toObject()
                                     .value(QStringLiteral("settings"))
                                     .toObject();
    return settings.value(QLatin1String(protocol::kExtensionID)).toObject();
}

QString operationName(Operation operation) {
    switch (operation) {
    case Operation::listWindows:
        return QStringLiteral("listWindows");
    case Operation::listTabs:
        return QStringLiteral("listTabs");
    case Operation::openWindow:
        return QStringLiteral("openWindow");
    case Operation::openTab:
        return QStringLiteral("openTab");
    case Operation::closeWindow:
        return QStringLiteral("closeWindow");
    case Operation::closeTab:
        return QStringLiteral("closeTab");
    case Operation::reloadTab:
        return QStringLiteral("reloadTab");
    case Operation::reloadActiveTab:
        return QStringLiteral("reloadActiveTab");
    case Operation::readWindowMode:
        return QStringLiteral("readWindowMode");
    case Operation::selectWindow:
        return QStringLiteral("selectWindow");
    case Operation::selectWindowTab:
        return QStringLiteral("selectWindowTab");
    case Operation::readFrontWindowID:
        return QStringLiteral("readFrontWindowID");
    case Operation::readFrontWindow:
        return QStringLiteral("readFrontWindow");
    case Operation::closeFrontWindow:
        return QStringLiteral("closeFrontWindow");
    case Operation::raiseWindow:
        return QStringLiteral("raiseWindow");
    case Operation::reportNoWindow:
        return QStringLiteral("reportNoWindow");
    case Operation::selectAdjacentTab:
        return QStringLiteral("selectAdjacentTab");
    case Operation::readActiveTab:
        return QStringLiteral("readActiveTab");
    case Operation::navigateActiveTab:
        return QStringLiteral("navigateActiveTab");
    case Operation::reloadFrontActiveTab:
        return QStringLiteral("reloadFrontActiveTab");
    case Operation::closeFrontActiveTab:
        return QStringLiteral("closeFrontActiveTab");
    case Operation::activateApplication:
        return QStringLiteral("activateApplication");
    case Operation::runJavaScript:
        return QStringLiteral("runJavaScript");
    }
    return {};
}

QByteArray requestMessage(qint64 id, const BrowserScriptRequest& request) {
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("request")},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("operation"), operationName(request.operation)},
                        {QStringLiteral("activates"), request.activates}};
    const auto put = [&](const char* key, const std::optional<QString>& value) {
        if (value) {
            message.insert(QLatin1String(key), *value);
        }
    };
    put("windowID", request.windowID);
    put("windowMode", request.windowMode);
    put("url", request.url);
    put("direction", request.direction);
    put("javascript", request.javascript);
    if (request.tabIndex) {
        message.insert(QStringLiteral("tabIndex"), *request.tabIndex);
    }
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

BrowserScriptResult failure(qint64 number, QString message, QString browser) {
    BrowserScriptResult result{true, false, number, std::move(message), {}};
    result.answeredBy = std::move(browser);
    return result;
}

} // namespace

struct LinuxBrowserBridge::Peer {
    QLocalSocket* socket = nullptr;
    QByteArray buffer;
    /// Set by the host's hello naming the extension's origin.
    bool hostAccepted = false;
    /// Set by the extension's hello, after the host's: the peer is the extension.
    QString browser;
    qint64 browserProcess = 0;
    /// Ends the connection unless both hellos came in time.
    ClockTimer helloDeadline;
};

struct LinuxBrowserBridge::StartedBrowser {
    QString browser;
    /// The folder of its profiles, where a running browser keeps its lock.
    QString profileRoot;
    pid_t processIdentifier = 0;
    /// The process's descriptor (readable once it ended) and its output's read end.
    int process = -1;
    int output = -1;
    QSocketNotifier* ended = nullptr;
    QSocketNotifier* printed = nullptr;
    /// Its output's first line, kept until its extension connects: the first one that is not
    /// a complaint of its launcher script's shell ("/usr/bin/chromium: 9: …"), else that,
    /// unless it is only the noise of a test in the script (see `takeLine`).
    QByteArray firstLine;
    QByteArray shellComplaint;
    bool lineComplete = false;
    /// What was read of the line under way.
    QByteArray partial;

    /// Takes in one line of its output.
    void takeLine(const QByteArray& line) {
        const QByteArray kept = line.left(300);
        if (const std::optional<qsizetype> complaint = shellComplaintStart(line)) {
            // Debian's chromium script compares the free room of /dev/shm with `[`, which
            // complains of the number on every start ("[: 25270337536: unexpected operator"):
            // it says nothing of why the browser ended. Another complaint (an `exec` that finds
            // no program) may be the only word of it.
            const QByteArray said = line.mid(*complaint);
            const bool testNoise = said.startsWith("[: ") || said.startsWith("test: ");
            if (!testNoise && shellComplaint.isEmpty()) {
                shellComplaint = kept;
            }
            return;
        }
        if (!kept.trimmed().isEmpty()) {
            firstLine = kept;
            lineComplete = true;
        }
    }
    /// The line to tell, once it ended.
    QByteArray toldLine() {
        if (!lineComplete && !partial.isEmpty()) {
            takeLine(partial);
        }
        return lineComplete ? firstLine : shellComplaint;
    }
    /// Until its extension connects: its end is a failure to start.
    bool starting = true;
    /// Its group (a session of its own) is kept from the adopted-child reaper until the bridge
    /// reaped it, so that its exit status is the bridge's to read.
    bool groupHeld = false;

    ~StartedBrowser() {
        if (groupHeld) {
            releaseChildProcessGroup(processIdentifier);
        }
        // Their signal may be what ends this one.
        for (QSocketNotifier* notifier : {ended, printed}) {
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
        if (process >= 0) {
            ::close(process);
        }
        if (output >= 0) {
            ::close(output);
        }
    }
};

struct LinuxBrowserBridge::Pending {
    std::weak_ptr<Peer> peer;
    AsyncEvent answered;
    BrowserScriptResult result;
};

struct LinuxBrowserBridge::Starting {
    QString browser;
    qint64 processIdentifier = 0;
    /// Set once the start is over; `outcome` then says how it went (none: connected).
    AsyncEvent done;
    std::optional<QString> outcome;
    ClockTimer bound;
};

LinuxBrowserBridge::Options LinuxBrowserBridge::sessionOptions() {
    Options options;
    if (const std::optional<QString> runtime = xdgRuntimeDir()) {
        options.socketPath =
            QDir(*runtime).filePath(QStringLiteral("Mivo/") + QLatin1String(protocol::kSocketName));
    }
    const QString config = xdgConfigHome();
    options.browsers = {
        {kGoogleChrome, QStringLiteral("google-chrome.desktop"),
         QDir(config).filePath(QStringLiteral("google-chrome"))},
        {kChromium, QStringLiteral("chromium.desktop"), QDir(config).filePath(QStringLiteral("chromium"))},
    };
    // A missing helper is said in the log by its lookup.
    try {
        options.hostPath = helperFilePath(HelperKind::program, QStringLiteral(MIVO_BROWSER_HOST));
    } catch (const HelperMissingError& missing) {
        options.hostMissing = missing.message();
    }
    try {
        options.extensionFolder =
            QFileInfo(helperFilePath(HelperKind::data, QStringLiteral("browser-extension/manifest.json")))
                .absolutePath();
    } catch (const HelperMissingError&) {
    }
    options.applicationFolders = DesktopEntryIndex::applicationFolders();
    return options;
}

QByteArray LinuxBrowserBridge::hostManifest(const QString& hostPath) {
    const QJsonObject manifest{
        {QStringLiteral("name"), QLatin1String(protocol::kHostName)},
        {QStringLiteral("description"), QStringLiteral("Mivo's browser bridge")},
        {QStringLiteral("path"), hostPath},
        {QStringLiteral("type"), QStringLiteral("stdio")},
        {QStringLiteral("allowed_origins"),
         QJsonArray{QStringLiteral("chrome-extension://") + QLatin1String(protocol::kExtensionID) + u'/'}}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

void LinuxBrowserBridge::writeHostManifests(const QStringList& folders, const QByteArray& content) {
    const QString name = QString::fromLatin1(protocol::kHostName) + QStringLiteral(".json");
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.read(content.size() + 1) == content) {
            continue;
        }
        existing.close();
        QSaveFile file(path);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
            file.write(content) != content.size() || !file.commit()) {
            qCWarning(lcBrowser) << "The browser host manifest could not be written to" << path;
        }
    }
}

LinuxBrowserBridge::ExtensionState LinuxBrowserBridge::readExtensionState(const QString& profileRoot,
                                                                          QStringList* preferenceFiles) {
    ExtensionState found = ExtensionState::missing;
    const QDir root(profileRoot);
    // A profile is a folder of the root holding Preferences: "Default", "Profile 1", …
    for (const QString& profile : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString preferences = root.filePath(profile + QStringLiteral("/Preferences"));
        if (!QFileInfo(preferences).isFile()) {
            continue;
        }
        if (preferenceFiles) {
            preferenceFiles->append(preferences);
        }
        // The browser keeps some of an extension's keys in Secure Preferences; the plain file's
        // win where both hold one.
        QJsonObject setting =
            extensionSetting(root.filePath(profile + QStringLiteral("/Secure Preferences")));
        const QJsonObject plain = extensionSetting(preferences);
        for (auto it = plain.begin(); it != plain.end(); ++it) {
            setting.insert(it.key(), it.value());
        }
        // A setting without a location is only the extension's switches, set before it was added.
        const QJsonValue location = setting.value(QStringLiteral("location"));
        if (!location.isDouble()) {
            continue;
        }
        const QString path = setting.value(QStringLiteral("path")).toString();
        if ((location.toInteger() == kUnpackedLocation || location.toInteger() == kCommandLineLocation) &&
            !QFileInfo(QDir(root.filePath(profile + QStringLiteral("/Extensions"))).filePath(path)).isDir()) {
            continue;
        }
        if (!settingIsOff(setting)) {
            found = ExtensionState::on;
        } else if (found == ExtensionState::missing) {
            found = ExtensionState::off;
        }
    }
    return found;
}

QList<LinuxBrowserBridge::Installation>
LinuxBrowserBridge::readInstallations(const QList<BrowserPlace>& browsers,
                                      const QStringList& applicationFolders, const QByteArray& manifest) {
    QList<Installation> installations;
    for (const BrowserPlace& place : browsers) {
        Installation installation;
        installation.place = place;
        for (const QString& folder : applicationFolders) {
            if (QFileInfo::exists(QDir(folder).filePath(place.desktopEntryID))) {
                installation.installed = true;
                break;
            }
        }
        // A browser that is not there gets no folders made for it.
        if (installation.installed) {
            if (!manifest.isEmpty()) {
                writeHostManifests({QDir(place.profileRoot).filePath(QStringLiteral("NativeMessagingHosts"))},
                                   manifest);
            }
            installation.extension = readExtensionState(place.profileRoot, &installation.preferenceFiles);
        }
        installations.append(std::move(installation));
    }
    return installations;
}

QString LinuxBrowserBridge::extensionOffSentence(const QString& browser) {
    return QStringLiteral("Turn on Mivo's extension in %1 at chrome://extensions.").arg(browser);
}

QString LinuxBrowserBridge::startFailureSentence(const QString& browser, int status, bool signalled,
                                                 const QString& firstLine) {
    QString sentence =
        signalled
            ? QStringLiteral("%1 could not be started: it ended on signal %2").arg(browser).arg(status)
            : QStringLiteral("%1 could not be started: it exited with status %2").arg(browser).arg(status);
    const QString line = firstLine.trimmed();
    if (line.isEmpty()) {
        return sentence + u'.';
    }
    return sentence + QStringLiteral(", saying \u201c") + line + QStringLiteral("\u201d.");
}

QString LinuxBrowserBridge::unavailableSentence(const BrowserConnection& connection) {
    const QString& browser = connection.browserName;
    switch (connection.state) {
    case BrowserConnection::State::connected:
        return {};
    case BrowserConnection::State::noBrowser:
        return QStringLiteral(
            "Neither Chromium nor Google Chrome is installed: install one to let Rules work "
            "with its windows and tabs.");
    case BrowserConnection::State::extensionMissing:
        return QStringLiteral("Mivo's extension is not added to %1: add it as Mivo's Settings \u2192 "
                              "Permissions shows.")
            .arg(browser);
    case BrowserConnection::State::extensionOff:
        return extensionOffSentence(browser);
    case BrowserConnection::State::extensionInstalled:
        break;
    }
    return QStringLiteral(
               "Mivo's extension in %1 did not answer within %2 s: reload it at chrome://extensions, "
               "or quit and restart %1.")
        .arg(browser)
        .arg(kExtensionWait.count());
}

LinuxBrowserBridge::LinuxBrowserBridge(Clock& clock, Options options)
    : m_clock(clock)
    , m_options(std::move(options)) {
    m_preferencesWatcher = new QFileSystemWatcher(&m_context);
    // The browser writes a profile's Preferences anew (a rename) when a switch changes.
    QObject::connect(m_preferencesWatcher, &QFileSystemWatcher::fileChanged, &m_context,
                     [this] { refreshInstallation(); });
    launchReading();
    if (!m_options.socketPath.isEmpty() &&
        makeOwnerOnlyFolder(QFileInfo(m_options.socketPath).absolutePath()) == 0) {
        m_server = new QLocalServer(&m_context);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket left by an earlier run that ended without removing it.
        QLocalServer::removeServer(m_options.socketPath);
        if (m_server->listen(m_options.socketPath)) {
            QObject::connect(m_server, &QLocalServer::newConnection, &m_context, [this] { accept(); });
        } else {
            qCWarning(lcBrowser) << "The browser bridge cannot listen on" << m_options.socketPath << ":"
                                 << m_server->errorString();
        }
    }
    m_announced = connection(BrowserKind::chrome);
}

LinuxBrowserBridge::~LinuxBrowserBridge() {
    *m_alive = false;
    m_observer = nullptr;
    finishStart(QStringLiteral("Mivo is quitting."));
    for (AsyncEvent& wait : m_extensionWaits) {
        wait.set();
    }
    m_extensionWaits.clear();
    m_firstReading.set();
    m_currentReading.set();
    m_nextReading.set();
    for (const std::shared_ptr<Pending>& pending : std::as_const(m_pending)) {
        pending->result = failure(kConnectionInvalid, QStringLiteral("Connection is invalid."), QString());
        pending->answered.set();
    }
    m_pending.clear();
    // The browsers started stay: they are the user's.
    m_started.clear();
    for (const std::shared_ptr<Peer>& peer : m_peers) {
        QObject::disconnect(peer->socket, nullptr, &m_context, nullptr);
        // Ended now, so that the host sees Mivo go even while no event loop deletes the socket.
        peer->socket->abort();
        peer->socket->deleteLater();
    }
    m_peers.clear();
}

bool LinuxBrowserBridge::isListening() const { return m_server != nullptr && m_server->isListening(); }

void LinuxBrowserBridge::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(nullptr);
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
                0 ||
            credentials.uid != ::getuid()) {
            qCWarning(lcBrowser) << "The browser bridge refused a peer of user" << credentials.uid;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_peers.size() >= kMaximumPeers) {
            // Said once for each run of refusals.
            if (!std::exchange(m_refusingPeers, true)) {
                qCWarning(lcBrowser) << "The browser bridge refuses connections past" << kMaximumPeers;
            }
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto peer = std::make_shared<Peer>();
        peer->socket = socket;
        m_peers.push_back(peer);
        const std::weak_ptr<Peer> weak = peer;
        // A connection that says nothing would hold its place for good.
        peer->helloDeadline =
            m_clock.startTimer(std::chrono::duration_cast<Clock::Duration>(kHelloTimeout), [this, weak] {
                if (auto alive = weak.lock(); alive && alive->browser.isEmpty()) {
                    qCInfo(lcBrowser) << "The browser bridge ended a connection that gave no hello within"
                                      << kHelloTimeout.count() << "s";
                    drop(alive);
                }
            });
        QObject::connect(socket, &QLocalSocket::readyRead, &m_context, [this, weak] {
            if (auto alive = weak.lock()) {
                readFrom(alive);
            }
        });
        QObject::connect(socket, &QLocalSocket::disconnected, &m_context, [this, weak] {
            if (auto alive = weak.lock()) {
                drop(alive);
            }
        });
        readFrom(peer);
    }
}

void LinuxBrowserBridge::readFrom(const std::shared_ptr<Peer>& peer) {
    peer->buffer.append(peer->socket->readAll());
    while (peer->buffer.size() >= 4) {
        const std::uint32_t length = protocol::readLengthPrefix(peer->buffer.constData());
        if (length > protocol::kMaximumMessageBytes) {
            qCWarning(lcBrowser) << "The browser bridge refused a message of" << length << "bytes";
            drop(peer);
            return;
        }
        if (peer->buffer.size() < qsizetype(length) + 4) {
            return;
        }
        const std::optional<QJsonObject> message = protocol::parseMessage(peer->buffer.mid(4, length));
        peer->buffer.remove(0, qsizetype(length) + 4);
        if (!message) {
            qCWarning(lcBrowser) << "The browser bridge refused a message that is not a JSON object";
            drop(peer);
            return;
        }
        handle(peer, *message);
        if (peer->socket == nullptr) {
            return;
        }
    }
    // A large message's room is given back once it is read.
    if (peer->buffer.capacity() > kKeptBufferBytes) {
        peer->buffer.squeeze();
    }
}

void LinuxBrowserBridge::handle(const std::shared_ptr<Peer>& peer, const QJsonObject& message) {
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == u"host") {
        const QString origin = message.value(QStringLiteral("origin")).toString();
        const QString expected =
            QStringLiteral("chrome-extension://") + QLatin1String(protocol::kExtensionID) + u'/';
        if (origin != expected) {
            // Such a host comes back: it is said once.
            const QString kept = origin.left(256);
            if (!m_refusedOrigins.contains(kept) && m_refusedOrigins.size() < 64) {
                m_refusedOrigins.insert(kept);
                qCWarning(lcBrowser) << "The browser bridge refused a host started for" << origin;
            }
            drop(peer);
            return;
        }
        peer->hostAccepted = true;
        peer->browserProcess = message.value(QStringLiteral("browserProcess")).toInteger();
    } else if (type == u"hello") {
        if (!peer->hostAccepted) {
            qCWarning(lcBrowser) << "The browser bridge refused a peer that said hello without its origin";
            drop(peer);
            return;
        }
        peer->helloDeadline.stop();
        // A browser this bridge started is up: its end is no longer a failure to start.
        m_startFailure.clear();
        for (const std::unique_ptr<StartedBrowser>& started : m_started) {
            started->starting = false;
            started->firstLine = started->shellComplaint = started->partial = QByteArray();
        }
        const QString browser = message.value(QStringLiteral("browser")).toString();
        const bool first = peer->browser.isEmpty();
        peer->browser = browser == kGoogleChrome ? kGoogleChrome : kChromium;
        if (first) {
            qCInfo(lcBrowser) << "The browser extension connected:" << peer->browser;
        }
        announce();
        for (AsyncEvent& wait : std::exchange(m_extensionWaits, {})) {
            wait.set();
        }
        finishStart(std::nullopt);
    } else if (type == u"reply") {
        const auto found = m_pending.find(message.value(QStringLiteral("id")).toInteger());
        if (found == m_pending.end() || found.value()->peer.lock() != peer) {
            return;
        }
        const std::shared_ptr<Pending> pending = found.value();
        m_pending.erase(found);
        BrowserScriptResult& result = pending->result;
        result.apiCalled = true;
        result.answeredBy = peer->browser;
        result.apiSucceeded = message.value(QStringLiteral("ok")).toBool();
        if (result.apiSucceeded) {
            for (const QJsonValue& value : message.value(QStringLiteral("values")).toArray()) {
                result.returnedValues.append(value.toString());
            }
        } else {
            const QJsonValue number = message.value(QStringLiteral("errorNumber"));
            const QJsonValue text = message.value(QStringLiteral("errorMessage"));
            if (number.isDouble()) {
                result.errorNumber = number.toInteger();
            }
            if (text.isString()) {
                result.errorMessage = text.toString();
            }
        }
        pending->answered.set();
    }
}

void LinuxBrowserBridge::drop(const std::shared_ptr<Peer>& peer) {
    if (peer->socket == nullptr) {
        return;
    }
    peer->helloDeadline.stop();
    QLocalSocket* socket = std::exchange(peer->socket, nullptr);
    QObject::disconnect(socket, nullptr, &m_context, nullptr);
    socket->abort();
    // The heap's free room goes back to the system once the socket's buffers are gone.
    QObject::connect(socket, &QObject::destroyed, [] { ::malloc_trim(0); });
    socket->deleteLater();
    peer->buffer = QByteArray();
    m_peers.remove(peer);
    m_refusingPeers = false;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.value()->peer.lock() == peer || it.value()->peer.expired()) {
            const std::shared_ptr<Pending> pending = it.value();
            it = m_pending.erase(it);
            pending->result =
                failure(kConnectionInvalid, QStringLiteral("Connection is invalid."), peer->browser);
            pending->answered.set();
        } else {
            ++it;
        }
    }
    if (!peer->browser.isEmpty()) {
        qCInfo(lcBrowser) << "The browser extension went:" << peer->browser;
        // Switched off, or its browser closed: the profiles say which.
        refreshInstallation();
    }
    announce();
}

std::shared_ptr<LinuxBrowserBridge::Peer> LinuxBrowserBridge::servingPeer() const {
    std::shared_ptr<Peer> serving;
    for (const std::shared_ptr<Peer>& peer : m_peers) {
        if (peer->browser == kGoogleChrome) {
            return peer;
        }
        if (!peer->browser.isEmpty() && !serving) {
            serving = peer;
        }
    }
    return serving;
}

BrowserConnection LinuxBrowserBridge::connection(BrowserKind browser) const {
    if (browser != BrowserKind::chrome) {
        return {};
    }
    if (const std::shared_ptr<Peer> peer = servingPeer()) {
        for (const Installation& installation : m_installations) {
            if (installation.place.name == peer->browser) {
                return {BrowserConnection::State::connected, installation.place.name,
                        installation.place.desktopEntryID, m_options.extensionFolder};
            }
        }
        const QString entry = peer->browser == kGoogleChrome ? QStringLiteral("google-chrome.desktop")
                                                             : QStringLiteral("chromium.desktop");
        return {BrowserConnection::State::connected, peer->browser, entry, m_options.extensionFolder};
    }
    // The installed browser whose profiles hold the extension best; Google Chrome first among
    // equals.
    const Installation* serving = nullptr;
    for (const Installation& installation : m_installations) {
        if (installation.installed && (!serving || installation.extension > serving->extension)) {
            serving = &installation;
        }
    }
    if (!serving) {
        return {};
    }
    const BrowserConnection::State state =
        serving->extension == ExtensionState::on    ? BrowserConnection::State::extensionInstalled
        : serving->extension == ExtensionState::off ? BrowserConnection::State::extensionOff
                                                    : BrowserConnection::State::extensionMissing;
    return {state, serving->place.name, serving->place.desktopEntryID, m_options.extensionFolder};
}

void LinuxBrowserBridge::refreshInstallation() { (void)startReading(); }

QCoro::Task<void> LinuxBrowserBridge::installationRead() {
    const AsyncEvent read = m_firstReading;
    co_await read.wait();
}

AsyncEvent LinuxBrowserBridge::startReading() {
    if (m_reading) {
        m_readAgain = true;
        return m_nextReading;
    }
    launchReading();
    return m_currentReading;
}

void LinuxBrowserBridge::launchReading() {
    m_reading = true;
    auto* watcher = new QFutureWatcher<QList<Installation>>(&m_context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &m_context, [this, watcher] {
        watcher->deleteLater();
        applyReading(watcher->result());
    });
    // The work holds copies of what it reads and writes.
    watcher->setFuture(
        QtConcurrent::run(readInstallations, m_options.browsers, m_options.applicationFolders,
                          m_options.hostPath.isEmpty() ? QByteArray() : hostManifest(m_options.hostPath)));
}

void LinuxBrowserBridge::applyReading(QList<Installation> installations) {
    m_reading = false;
    QStringList files;
    for (const Installation& installation : installations) {
        files.append(installation.preferenceFiles);
    }
    const QStringList watched = m_preferencesWatcher->files();
    if (!watched.isEmpty()) {
        m_preferencesWatcher->removePaths(watched);
    }
    if (!files.isEmpty()) {
        m_preferencesWatcher->addPaths(files);
    }
    m_installations = std::move(installations);
    AsyncEvent done = m_currentReading;
    if (std::exchange(m_readAgain, false)) {
        m_currentReading = std::exchange(m_nextReading, AsyncEvent());
        launchReading();
    } else {
        m_currentReading = AsyncEvent();
    }
    announce();
    m_firstReading.set();
    done.set();
}

QCoro::Task<std::optional<QString>> LinuxBrowserBridge::awaitExtension(BrowserKind browser,
                                                                       CancellationToken token) {
    if (browser != BrowserKind::chrome || servingPeer()) {
        co_return std::nullopt;
    }
    if (!m_options.hostMissing.isEmpty()) {
        // A copy: the task's promise moves from what it is given.
        co_return QString(m_options.hostMissing);
    }
    // Switched off it cannot connect, nor can a browser that could not be started: nothing is
    // waited for.
    if (const BrowserConnection now = connection(BrowserKind::chrome);
        now.state == BrowserConnection::State::extensionOff) {
        co_return unavailableSentence(now);
    }
    if (const std::shared_ptr<Starting> starting = m_starting) {
        // The start's own outcome, however late this run asked; a run cancelled meanwhile leaves
        // the start to the others.
        co_await starting->done.wait(token);
        // A copy: the task's promise moves from what it is given.
        co_return std::optional<QString>(starting->outcome);
    }
    if (!m_startFailure.isEmpty()) {
        // A copy: the task's promise moves from what it is given.
        co_return QString(m_startFailure);
    }
    const std::shared_ptr<bool> alive = m_alive;
    AsyncEvent hello;
    m_extensionWaits.push_back(hello);
    const BoundedResult<void> waited = co_await awaitBounded<void>(
        hello.wait(), m_clock, std::chrono::duration_cast<Clock::Duration>(kExtensionWait), token);
    // Ends the abandoned wait.
    hello.set();
    if (waited.end == WaitEnd::Cancelled) {
        throw CancellationError();
    }
    if (!*alive) {
        co_return QStringLiteral("Mivo is quitting.");
    }
    m_extensionWaits.remove_if([](const AsyncEvent& each) { return each.isSet(); });
    if (servingPeer()) {
        co_return std::nullopt;
    }
    if (!m_startFailure.isEmpty()) {
        // A copy: the task's promise moves from what it is given.
        co_return QString(m_startFailure);
    }
    // The profiles as they are now name the cause.
    const AsyncEvent read = startReading();
    co_await read.wait(token);
    if (!*alive) {
        co_return QStringLiteral("Mivo is quitting.");
    }
    if (servingPeer()) {
        co_return std::nullopt;
    }
    co_return unavailableSentence(connection(BrowserKind::chrome));
}

std::optional<BrowserBridge::Start> LinuxBrowserBridge::startBrowser(BrowserKind browser) {
    const BrowserConnection serving = connection(browser);
    if (browser != BrowserKind::chrome || serving.desktopEntryID.isEmpty()) {
        return std::nullopt;
    }
    // Another start would open a second window, or a second browser on the same profile.
    if (m_starting) {
        qCInfo(lcBrowser).noquote() << "Waits for" << m_starting->browser << "starting as process"
                                    << m_starting->processIdentifier;
        return Start{m_starting->processIdentifier};
    }
    QString path;
    for (const QString& folder : m_options.applicationFolders) {
        if (QFileInfo::exists(QDir(folder).filePath(serving.desktopEntryID))) {
            path = QDir(folder).filePath(serving.desktopEntryID);
            break;
        }
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return Start{QStringLiteral("No desktop entry starts %1.").arg(serving.browserName)};
    }
    // A desktop entry is small; one past this is not one.
    const std::optional<DesktopEntry> entry =
        parseDesktopEntry(file.read(1 << 20), serving.applicationID(), path, {});
    const DesktopExecArguments exec = entry ? desktopExecArguments(*entry) : DesktopExecArguments{};
    if (!entry || exec.error || exec.arguments.isEmpty()) {
        return Start{
            QStringLiteral("The desktop entry of %1 does not say how to start it.").arg(serving.browserName)};
    }
    const QString program = exec.arguments.first().contains(u'/')
                                ? exec.arguments.first()
                                : QStandardPaths::findExecutable(exec.arguments.first());
    if (program.isEmpty()) {
        return Start{QStringLiteral("%1's program \u201c%2\u201d was not found.")
                         .arg(serving.browserName, exec.arguments.first())};
    }

    // Everything the child needs is made before it is spawned.
    std::vector<QByteArray> argumentBytes;
    argumentBytes.push_back(QFile::encodeName(program));
    for (qsizetype at = 1; at < exec.arguments.size(); ++at) {
        argumentBytes.push_back(QFile::encodeName(exec.arguments.at(at)));
    }
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Tells which desktop entry started it, as desktop launchers do.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), QDir::cleanPath(path));
    environment.remove(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE_PID"));
    std::vector<QByteArray> environmentBytes;
    for (const QString& each : environment.toStringList()) {
        environmentBytes.push_back(each.toLocal8Bit());
    }
    std::vector<char*> envp;
    for (QByteArray& each : environmentBytes) {
        envp.push_back(each.data());
    }
    envp.push_back(nullptr);
    const QByteArray home = QFile::encodeName(QDir::homePath());

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return Start{
            QStringLiteral("%1 could not be started: %2").arg(serving.browserName, qt_error_string(errno))};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, home.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: it is not ended with Mivo's process group or terminal.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return Start{
            QStringLiteral("%1 could not be started: %2").arg(serving.browserName, qt_error_string(spawned))};
    }
    auto started = std::make_unique<StartedBrowser>();
    started->browser = serving.browserName;
    for (const BrowserPlace& place : m_options.browsers) {
        if (place.name == serving.browserName) {
            started->profileRoot = place.profileRoot;
        }
    }
    started->processIdentifier = pid;
    started->output = ends[0];
    ::fcntl(started->output, F_SETFL, ::fcntl(started->output, F_GETFL) | O_NONBLOCK);
    started->process = int(::syscall(SYS_pidfd_open, pid, 0));
    StartedBrowser* raw = started.get();
    if (started->process >= 0) {
        // Held before the main loop can run the reaper: it is the leader of its session's group.
        holdChildProcessGroup(pid);
        started->groupHeld = true;
        started->ended = new QSocketNotifier(qintptr(started->process), QSocketNotifier::Read);
        QObject::connect(started->ended, &QSocketNotifier::activated, &m_context,
                         [this, raw] { startedEnded(raw); });
    }
    started->printed = new QSocketNotifier(qintptr(started->output), QSocketNotifier::Read);
    QObject::connect(started->printed, &QSocketNotifier::activated, &m_context,
                     [this, raw] { readStartedOutput(*raw); });
    m_startFailure.clear();
    m_started.push_back(std::move(started));
    auto starting = std::make_shared<Starting>();
    starting->browser = serving.browserName;
    starting->processIdentifier = pid;
    const std::weak_ptr<Starting> weakStarting = starting;
    // Stopped when the start ends, at the latest with the bridge.
    starting->bound =
        m_clock.startTimer(std::chrono::duration_cast<Clock::Duration>(kExtensionWait), [this, weakStarting] {
            if (auto held = weakStarting.lock(); held && held == m_starting) {
                [[maybe_unused]] auto concluding = concludeStart(held);
            }
        });
    m_starting = std::move(starting);
    qCInfo(lcBrowser).noquote() << "Started" << serving.browserName << "as process" << pid;
    return Start{qint64(pid)};
}

void LinuxBrowserBridge::finishStart(std::optional<QString> outcome) {
    const std::shared_ptr<Starting> starting = std::exchange(m_starting, nullptr);
    if (!starting) {
        return;
    }
    starting->bound.stop();
    starting->outcome = std::move(outcome);
    starting->done.set();
}

QCoro::Task<void> LinuxBrowserBridge::concludeStart(std::shared_ptr<Starting> starting) {
    const std::shared_ptr<bool> alive = m_alive;
    const AsyncEvent read = startReading();
    co_await read.wait();
    // The extension may have connected, or the browser ended, while the profiles were read.
    if (!*alive || m_starting != starting) {
        co_return;
    }
    finishStart(servingPeer() ? std::nullopt
                              : std::optional<QString>(unavailableSentence(connection(BrowserKind::chrome))));
}

void LinuxBrowserBridge::readStartedOutput(StartedBrowser& started) {
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(started.output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0 || (got < 0 && errno != EAGAIN)) {
            // Its output closed: nothing more to drain.
            started.printed->setEnabled(false);
            return;
        }
        if (got < 0) {
            return;
        }
        // Only the first line is kept, and only while it starts; the rest is drained.
        if (started.starting && !started.lineComplete) {
            started.partial.append(chunk, got);
            qsizetype end = 0;
            while (!started.lineComplete && (end = started.partial.indexOf('\n')) >= 0) {
                started.takeLine(started.partial.left(end));
                started.partial.remove(0, end + 1);
            }
            if (started.lineComplete) {
                started.partial = QByteArray();
            } else if (started.partial.size() > 4096) {
                started.takeLine(started.partial);
                started.partial = QByteArray();
            }
        }
    }
}

void LinuxBrowserBridge::startedEnded(StartedBrowser* started) {
    const auto found = std::find_if(m_started.begin(), m_started.end(),
                                    [started](const auto& each) { return each.get() == started; });
    if (found == m_started.end()) {
        return;
    }
    siginfo_t info{};
    if (::waitid(kWaitForProcessDescriptor, id_t(started->process), &info, WEXITED | WNOHANG) != 0) {
        if (errno != EINTR) {
            // Reaped by someone else: the descriptor stays readable, so it is watched no more.
            qCWarning(lcBrowser).noquote() << started->browser << "(process" << started->processIdentifier
                                           << ") ended, reaped elsewhere:" << qt_error_string(errno);
            m_started.erase(found);
        }
        return;
    }
    if (info.si_pid == 0) {
        return;
    }
    // What it printed before it ended.
    if (started->printed->isEnabled()) {
        readStartedOutput(*started);
    }
    const std::unique_ptr<StartedBrowser> ended = std::move(*found);
    m_started.erase(found);
    const bool signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    qCInfo(lcBrowser).noquote() << ended->browser << "(process" << ended->processIdentifier << ") ended"
                                << (signalled ? "on signal" : "with status") << info.si_status;
    if (!ended->starting) {
        return;
    }
    // Handed to a browser already running, it ends at once with success: that browser's
    // extension is what the start waits for. With none left, the browser is gone.
    if (!signalled && info.si_status == 0 && browserLeftRunning(ended->profileRoot)) {
        qCInfo(lcBrowser).noquote() << ended->browser << "handed its start to the browser running";
        return;
    }
    m_startFailure = startFailureSentence(ended->browser, info.si_status, signalled,
                                          QString::fromLocal8Bit(ended->toldLine()));
    qCWarning(lcBrowser).noquote() << m_startFailure;
    for (AsyncEvent& wait : std::exchange(m_extensionWaits, {})) {
        wait.set();
    }
    if (m_starting && m_starting->processIdentifier == ended->processIdentifier) {
        finishStart(m_startFailure);
    }
}

void LinuxBrowserBridge::announce() {
    BrowserConnection now = connection(BrowserKind::chrome);
    if (now == m_announced) {
        return;
    }
    m_announced = std::move(now);
    if (m_observer) {
        m_observer();
    }
}

QCoro::Task<BrowserScriptResult> LinuxBrowserBridge::execute(BrowserScriptRequest request) {
    const std::shared_ptr<Peer> peer = request.browser == BrowserKind::chrome ? servingPeer() : nullptr;
    if (!peer) {
        co_return BrowserScriptResult{};
    }
    const qint64 id = m_nextRequest++;
    const QByteArray body = requestMessage(id, request);
    if (body.size() > qsizetype(protocol::kMaximumMessageBytes)) {
        co_return failure(kConnectionInvalid, QStringLiteral("The request is too large."), peer->browser);
    }
    auto pending = std::make_shared<Pending>();
    pending->peer = peer;
    m_pending.insert(id, pending);
    peer->socket->write(protocol::lengthPrefix(std::uint32_t(body.size())) + body);
    const QString browser = peer->browser;
    const auto timeout = request.operation == Operation::runJavaScript
                             ? std::chrono::duration_cast<Clock::Duration>(kJavaScriptTimeout)
                             : std::chrono::duration_cast<Clock::Duration>(kAnswerTimeout);
    const BoundedResult<void> waited =
        co_await awaitBounded<void>(pending->answered.wait(), m_clock, timeout);
    if (waited.end != WaitEnd::Completed) {
        m_pending.remove(id);
        // Ends the abandoned wait, which would otherwise stay suspended for good.
        pending->answered.set();
        co_return failure(kTimedOut, browser + QStringLiteral(" did not answer in time."), browser);
    }
    co_return pending->result;
}

} // namespace mivo
