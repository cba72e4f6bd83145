#include "platform/linux/linux_permission_probe.h"

#include "platform/bounded_wait.h"
#include "platform/linux/bus_activation.h"
#include "platform/linux/bus_service_folders.h"
#include "platform/linux/freedesktop_notification_center.h"
#include "platform/linux/linux_browser_bridge.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorodbus.h>
#include <qcoro/qcorofuture.h>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

Q_LOGGING_CATEGORY(lcPermissionProbe, "mivo.platform.permissions")

namespace mivo {

namespace {

using namespace std::chrono_literals;

// Bounds every check that goes outside the process.
constexpr auto kCheckTimeout = 10s;
constexpr int kCheckTimeoutMs = 10'000;

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kBluetoothService = QStringLiteral("org.bluez");

enum class X11Input { NoServer, WithoutInputExtensions, Ready };

// Blocking: connects to the X server named by DISPLAY. Runs on a worker thread.
X11Input probeX11() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return X11Input::NoServer;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return X11Input::NoServer;
    }
    const auto* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    const auto* xinput = xcb_get_extension_data(connection, &xcb_input_id);
    bool hasXInput2 = false;
    if (xinput && xinput->present) {
        auto cookie = xcb_input_xi_query_version(connection, 2, 0);
        if (auto* reply = xcb_input_xi_query_version_reply(connection, cookie, nullptr)) {
            hasXInput2 = reply->major_version >= 2;
            free(reply);
        }
    }
    const bool ready = xtest && xtest->present && hasXInput2;
    xcb_disconnect(connection);
    return ready ? X11Input::Ready : X11Input::WithoutInputExtensions;
}

QString defaultAutostartFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

} // namespace

LinuxPermissionProbe::LinuxPermissionProbe(Clock& clock, QObject* parent)
    : LinuxPermissionProbe(clock, Options{}, parent) {}

LinuxPermissionProbe::LinuxPermissionProbe(Clock& clock, Options options, QObject* parent)
    : PermissionProbe(parent)
    , m_clock(clock)
    , m_options(std::move(options)) {
    if (m_options.autostartFolder.isEmpty()) {
        m_options.autostartFolder = defaultAutostartFolder();
    }
    m_statuses.fill(ProbedStatus::Unsupported);
    m_statuses[static_cast<std::size_t>(ProbedPermission::LaunchAtLogin)] = ProbedStatus::Denied;
    m_statuses[static_cast<std::size_t>(ProbedPermission::AutomationSystemEvents)] = ProbedStatus::Allowed;

    m_autostartWatcher = new QFileSystemWatcher(this);
    connect(m_autostartWatcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { readAutostartEntry(); });
    connect(m_autostartWatcher, &QFileSystemWatcher::fileChanged, this, [this] { readAutostartEntry(); });
    readAutostartEntry();

    if (m_options.sessionBus) {
        watchBusOwner(*m_options.sessionBus, kNotificationsService, ProbedPermission::Notifications,
                      m_notificationChanges, BusActivation::counts);
    }
    if (m_options.systemBus) {
        watchBusOwner(*m_options.systemBus, kBluetoothService, ProbedPermission::Bluetooth,
                      m_bluetoothChanges, BusActivation::ignored);
    }
    // A quit early in the start ends the wait for the bus while everything that waits for the
    // probe to settle is still there to finish: nothing is left suspended when the program ends.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { m_sessionBusRead.set(); });
    }
    m_initialReading = readInitialStates();
}

void LinuxPermissionProbe::attachSessionBus(QDBusConnection bus) {
    if (m_options.sessionBus) {
        return;
    }
    m_options.sessionBus = bus;
    watchBusOwner(bus, kNotificationsService, ProbedPermission::Notifications, m_notificationChanges,
                  BusActivation::counts);
    m_sessionBusReading = readAttachedSessionBus(std::move(bus));
}

QCoro::Task<void> LinuxPermissionProbe::readAttachedSessionBus(QDBusConnection bus) {
    auto alive = m_alive;
    co_await readBusOwner(std::move(bus), kNotificationsService, ProbedPermission::Notifications,
                          m_notificationChanges, BusActivation::counts);
    if (*alive) {
        m_sessionBusRead.set();
    }
}

void LinuxPermissionProbe::attachSystemBus(QDBusConnection bus) {
    if (m_options.systemBus) {
        return;
    }
    m_options.systemBus = bus;
    watchBusOwner(bus, kBluetoothService, ProbedPermission::Bluetooth, m_bluetoothChanges,
                  BusActivation::ignored);
    m_systemBusReading = readBusOwner(std::move(bus), kBluetoothService, ProbedPermission::Bluetooth,
                                      m_bluetoothChanges, BusActivation::ignored);
}

void LinuxPermissionProbe::attachBrowsers(BrowserBridge& browsers, Workspace& workspace) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_browsers) {
            return;
        }
        m_browsers = &browsers;
    }
    m_workspace = &workspace;
    // The observer may outlive the probe inside the bridge: it checks first.
    browsers.setConnectionObserver([this, alive = m_alive] {
        if (*alive) {
            readBrowserConnection();
        }
    });
    // A browser that started or quit has written its profiles: they are read anew.
    connect(&workspace, &Workspace::runningApplicationsChanged, this,
            [this] { m_browsers->refreshInstallation(); });
    readBrowserConnection();
}

void LinuxPermissionProbe::followNotificationCenter(FreedesktopNotificationCenter& center) {
    connect(&center, &FreedesktopNotificationCenter::availabilityFound, this, [this](bool available) {
        // The newest answer: one still out from an owner change is older.
        ++*m_notificationChanges;
        setStatus(ProbedPermission::Notifications,
                  available ? ProbedStatus::Allowed : ProbedStatus::Unsupported);
    });
}

void LinuxPermissionProbe::followBusServices(BusServiceFolders& services) {
    connect(&services, &BusServiceFolders::servicesChanged, this, [this] {
        // A daemon that runs already answers for itself; otherwise the bus says whether it
        // can start one now.
        m_servicesReading =
            readBusOwner(m_options.sessionBus, kNotificationsService, ProbedPermission::Notifications,
                         m_notificationChanges, BusActivation::counts);
    });
}

ProbedStatus LinuxPermissionProbe::browserAutomationStatus(const BrowserConnection& connection) {
    switch (connection.state) {
    case BrowserConnection::State::connected:
    // Switched on in a profile: a run waits for it to connect (starting the browser first).
    case BrowserConnection::State::extensionInstalled:
        return ProbedStatus::Allowed;
    case BrowserConnection::State::extensionOff:
        return ProbedStatus::Denied;
    case BrowserConnection::State::extensionMissing:
        return ProbedStatus::NotDetermined;
    case BrowserConnection::State::noBrowser:
        break;
    }
    return ProbedStatus::Unsupported;
}

QString LinuxPermissionProbe::browserAutomationMessage(const BrowserConnection& connection) {
    switch (connection.state) {
    case BrowserConnection::State::extensionMissing:
        return QStringLiteral("Add Mivo's extension to %1 (Settings \u2192 Permissions).")
            .arg(connection.browserName);
    case BrowserConnection::State::extensionOff:
        return LinuxBrowserBridge::extensionOffSentence(connection.browserName);
    case BrowserConnection::State::noBrowser:
        return QStringLiteral("Install Chromium or Google Chrome.");
    case BrowserConnection::State::connected:
    case BrowserConnection::State::extensionInstalled:
        break;
    }
    return {};
}

QString LinuxPermissionProbe::statusMessage(ProbedPermission permission) const {
    QMutexLocker lock(&m_mutex);
    switch (permission) {
    case ProbedPermission::AutomationGoogleChrome:
        return m_browserMessage;
    case ProbedPermission::Notifications:
        // No daemon runs and the bus can start none: there is nothing to allow, only a service
        // to install or start.
        if (m_statuses[static_cast<std::size_t>(permission)] == ProbedStatus::Unsupported) {
            return QStringLiteral("No notification service is running.");
        }
        return {};
    default:
        return {};
    }
}

bool LinuxPermissionProbe::isBrowserRunning(const BrowserConnection& connection) const {
    if (connection.state == BrowserConnection::State::connected) {
        return true;
    }
    const QString applicationID = connection.applicationID();
    if (applicationID.isEmpty() || !m_workspace) {
        return false;
    }
    const QList<RunningApplication> applications = m_workspace->runningApplications();
    return std::any_of(applications.begin(), applications.end(), [&](const RunningApplication& application) {
        return application.bundleIdentifier == applicationID;
    });
}

void LinuxPermissionProbe::readBrowserConnection() {
    const BrowserConnection connection = m_browsers->connection(BrowserKind::chrome);
    {
        QMutexLocker lock(&m_mutex);
        m_browserMessage = browserAutomationMessage(connection);
    }
    setStatus(ProbedPermission::AutomationGoogleChrome, browserAutomationStatus(connection));
}

bool LinuxPermissionProbe::isAutomationTargetRunning(const QString& applicationID) const {
    if (applicationID != kGoogleChromeApplicationID || !m_browsers) {
        return false;
    }
    return isBrowserRunning(m_browsers->connection(BrowserKind::chrome));
}

bool LinuxPermissionProbe::canOpenAutomationTarget(const QString& applicationID) const {
    return applicationID == kGoogleChromeApplicationID && m_browsers && m_workspace &&
           m_browsers->connection(BrowserKind::chrome).state != BrowserConnection::State::noBrowser;
}

bool LinuxPermissionProbe::isAvailable(ProbedPermission permission) const {
    switch (permission) {
    case ProbedPermission::AutomationGoogleChrome: {
        QMutexLocker lock(&m_mutex);
        return m_browsers != nullptr;
    }
    case ProbedPermission::AutomationSafari:
        return false;
    default:
        return PermissionProbe::isAvailable(permission);
    }
}

LinuxPermissionProbe::~LinuxPermissionProbe() {
    *m_alive = false;
    // The probe's own wait for the bus ends with it.
    m_sessionBusRead.set();
}

QCoro::Task<void> LinuxPermissionProbe::settled() {
    // A copy shares the event's state, so the wait does not depend on this object.
    const AsyncEvent settled = m_settled;
    co_await settled.wait();
}

ProbedStatus LinuxPermissionProbe::status(ProbedPermission permission) const {
    QMutexLocker lock(&m_mutex);
    return m_statuses[static_cast<std::size_t>(permission)];
}

void LinuxPermissionProbe::setStatus(ProbedPermission permission, ProbedStatus status) {
    {
        QMutexLocker lock(&m_mutex);
        auto& slot = m_statuses[static_cast<std::size_t>(permission)];
        if (slot == status) {
            return;
        }
        slot = status;
    }
    // Google Chrome's automation is that of the browser serving it here.
    QString browser;
    if (permission == ProbedPermission::AutomationGoogleChrome && m_browsers) {
        browser = m_browsers->connection(BrowserKind::chrome).browserName;
    }
    if (!browser.isEmpty()) {
        qCDebug(lcPermissionProbe).nospace().noquote() << "automation of " << browser << " is now " << status;
    } else {
        qCDebug(lcPermissionProbe).nospace() << permission << " is now " << status;
    }
    emit changed(permission);
}

QCoro::Task<void> LinuxPermissionProbe::readInitialStates() {
    // The probe may be destroyed while a reading is out; every resumption checks first.
    auto alive = m_alive;
    const bool sessionBusComesLater = !m_options.sessionBus && m_options.sessionBusWait;
    // The three readings are independent: all are asked at once, so the first arming, which
    // waits for them, waits for the slowest one rather than for their sum.
    auto x11 = readX11State();
    auto session = readBusOwner(m_options.sessionBus, kNotificationsService, ProbedPermission::Notifications,
                                m_notificationChanges, BusActivation::counts);
    auto system = readBusOwner(m_options.systemBus, kBluetoothService, ProbedPermission::Bluetooth,
                               m_bluetoothChanges, BusActivation::ignored);
    co_await x11;
    co_await session;
    co_await system;
    if (!*alive) {
        co_return;
    }
    // A session bus on its way (it usually answers within milliseconds) is waited for only so
    // long: a bus that never answers leaves notifications unsupported until it does.
    if (sessionBusComesLater && !m_sessionBusRead.isSet()) {
        const AsyncEvent sessionBusRead = m_sessionBusRead;
        co_await awaitBounded<void>(sessionBusRead.wait(), m_clock, *m_options.sessionBusWait);
        if (!*alive) {
            co_return;
        }
    }
    // The browsers' profiles, read once the bridge is attached (at composition, before this).
    if (m_browsers) {
        co_await m_browsers->installationRead();
        if (!*alive) {
            co_return;
        }
    }
    m_settled.set();
}

QCoro::Task<void> LinuxPermissionProbe::readX11State() {
    auto alive = m_alive;
    auto check = [](QFuture<X11Input> future) -> QCoro::Task<X11Input> {
        co_return co_await future;
    };
    // A hung X server must not hold the probe: past the bound the answer counts as no server.
    auto result = co_await awaitBounded<X11Input>(check(QtConcurrent::run(probeX11)), m_clock, kCheckTimeout);
    if (!*alive) {
        co_return;
    }
    const X11Input input = result.value.value_or(X11Input::NoServer);
    if (result.end == WaitEnd::TimedOut) {
        qCWarning(lcPermissionProbe) << "The X server did not answer within 10 s";
    }
    setStatus(ProbedPermission::ScreenRecording,
              input == X11Input::NoServer ? ProbedStatus::Unsupported : ProbedStatus::Allowed);
    setStatus(ProbedPermission::Accessibility,
              input == X11Input::Ready ? ProbedStatus::Allowed : ProbedStatus::Unsupported);
}

QDBusServiceWatcher* LinuxPermissionProbe::watchBusOwner(QDBusConnection bus, const QString& name,
                                                         ProbedPermission permission,
                                                         const std::shared_ptr<quint64>& changes,
                                                         BusActivation activation) {
    if (!bus.isConnected()) {
        return nullptr;
    }
    auto* watcher = new QDBusServiceWatcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this, bus, name, permission, changes, activation](const QString&, const QString&,
                                                               const QString& newOwner) {
                ++*changes;
                if (newOwner.isEmpty() && activation == BusActivation::counts) {
                    // The bus starts the service again on the next call, unless its service file
                    // went with it (uninstalled): asked anew, the state held meanwhile.
                    m_ownerLeftReading = readBusOwner(bus, name, permission, changes, activation);
                    return;
                }
                setStatus(permission, newOwner.isEmpty() ? ProbedStatus::Unsupported : ProbedStatus::Allowed);
            });
    return watcher;
}

QCoro::Task<void> LinuxPermissionProbe::readBusOwner(std::optional<QDBusConnection> bus, QString name,
                                                     ProbedPermission permission,
                                                     std::shared_ptr<quint64> changes,
                                                     BusActivation activation) {
    auto alive = m_alive;
    // Without a bus the state stays unsupported, as it starts; a bus attached later reads it.
    if (!bus || !bus->isConnected()) {
        co_return;
    }
    const quint64 changesBefore = *changes;
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    message << name;
    const QDBusPendingCall call = bus->asyncCall(message, kCheckTimeoutMs);
    auto finished = qCoro(call).waitForFinished();
    const QDBusMessage reply = co_await finished;
    if (!*alive) {
        co_return;
    }
    // An owner change seen while the question was out is newer than its answer.
    if (*changes != changesBefore) {
        co_return;
    }
    const bool owned = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                       reply.arguments().constFirst().toBool();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcPermissionProbe) << "Could not ask the bus about" << name << reply.errorMessage();
    }
    bool present = owned;
    if (!owned && activation == BusActivation::counts) {
        auto listing = busCanStart(*bus, name, kCheckTimeout);
        const std::optional<bool> startable = co_await std::move(listing);
        if (!*alive || *changes != changesBefore) {
            co_return;
        }
        present = startable.value_or(false);
    }
    setStatus(permission, present ? ProbedStatus::Allowed : ProbedStatus::Unsupported);
}

bool LinuxPermissionProbe::autostartEntryIsEnabled(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    bool inDesktopEntry = false;
    bool sawDesktopEntry = false;
    // An autostart entry is tiny; reading more than this means it is not one.
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            inDesktopEntry = line == u"[Desktop Entry]";
            sawDesktopEntry = sawDesktopEntry || inDesktopEntry;
            continue;
        }
        if (!inDesktopEntry) {
            continue;
        }
        const auto separator = line.indexOf(u'=');
        if (separator < 0) {
            continue;
        }
        const QString key = line.left(separator).trimmed();
        const QString value = line.mid(separator + 1).trimmed().toLower();
        if (key == u"Hidden" && value == u"true") {
            return false;
        }
        if (key == u"X-GNOME-Autostart-enabled" && value == u"false") {
            return false;
        }
    }
    return sawDesktopEntry;
}

void LinuxPermissionProbe::readAutostartEntry() {
    const QString path = QDir(m_options.autostartFolder).filePath(m_options.autostartFileName);
    setStatus(ProbedPermission::LaunchAtLogin,
              autostartEntryIsEnabled(path) ? ProbedStatus::Allowed : ProbedStatus::Denied);
    rearmAutostartWatch();
}

void LinuxPermissionProbe::rearmAutostartWatch() {
    // A watch needs an existing path: follow the entry, its folder, or the nearest existing
    // folder above it, so that the entry's creation is seen too.
    const QString path = QDir(m_options.autostartFolder).filePath(m_options.autostartFileName);
    QStringList wanted;
    if (QFileInfo::exists(path)) {
        wanted << path;
    }
    // Climb by path: QDir::cdUp refuses to step into a folder that does not exist, which would
    // stop the climb below a missing ~/.config and leave nothing watched.
    QString folder = QDir(m_options.autostartFolder).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    wanted << folder;
    QStringList watched = m_autostartWatcher->files() + m_autostartWatcher->directories();
    for (const QString& old : watched) {
        if (!wanted.contains(old)) {
            m_autostartWatcher->removePath(old);
        }
    }
    for (const QString& next : wanted) {
        if (!watched.contains(next)) {
            m_autostartWatcher->addPath(next);
        }
    }
}

QCoro::Task<bool> LinuxPermissionProbe::requestScreenCaptureAccess() {
    co_return status(ProbedPermission::ScreenRecording) == ProbedStatus::Allowed;
}

void LinuxPermissionProbe::openAutomationTargetInBackground(const QString& applicationID,
                                                            WorkspaceOpenCompletion completion) {
    if (!canOpenAutomationTarget(applicationID)) {
        completion(std::nullopt, QStringLiteral("%1 is not available on this system.").arg(applicationID));
        return;
    }
    const BrowserConnection connection = m_browsers->connection(BrowserKind::chrome);
    // Switched off, the extension would not answer the started browser: the run is told at once.
    if (connection.state == BrowserConnection::State::extensionOff) {
        completion(std::nullopt, LinuxBrowserBridge::extensionOffSentence(connection.browserName));
        return;
    }
    // Answered once: when the browser started, or when it could not be. The run's wait for the
    // extension, bounded, hears of a browser that ends first; no wait for its window adds to it.
    // The workspace's answer, which does wait for the window, holds the open itself; what calls
    // it holds it weakly.
    struct Open {
        WorkspaceOpenCompletion completion;
        std::shared_ptr<Open> self;
        void finish(std::optional<OpenedApplication> application, std::optional<QString> error) {
            const std::shared_ptr<Open> keep = std::move(self);
            if (auto done = std::exchange(completion, nullptr)) {
                done(std::move(application), std::move(error));
            }
        }
    };
    auto open = std::make_shared<Open>();
    open->completion = std::move(completion);
    open->self = open;
    const std::weak_ptr<Open> weakOpen = open;
    const std::optional<BrowserBridge::Start> started = m_browsers->startBrowser(BrowserKind::chrome);
    if (started) {
        if (const QString* error = std::get_if<QString>(&*started)) {
            open->finish(std::nullopt, *error);
        } else {
            open->finish(OpenedApplication{connection.applicationID(), std::get<qint64>(*started)},
                         std::nullopt);
        }
        return;
    }
    WorkspaceOpenCompletion opened = [weakOpen](std::optional<OpenedApplication> application,
                                                std::optional<QString> error) {
        if (const auto held = weakOpen.lock()) {
            held->finish(std::move(application), std::move(error));
        }
    };
    const std::optional<QString> path = m_workspace->applicationPath(connection.applicationID());
    if (!path) {
        opened(std::nullopt, QStringLiteral("No desktop entry starts %1.").arg(connection.browserName));
        return;
    }
    // The workspace's open makes no activation request: the browser is not brought forward.
    m_workspace->openApplication(
        *path, [alive = m_alive, completion = std::move(opened)](std::optional<OpenedApplication> application,
                                                                 std::optional<QString> error) mutable {
            if (!*alive) {
                return;
            }
            // The action's own run waits, bounded, for the extension to connect.
            completion(std::move(application), std::move(error));
        });
}

QCoro::Task<AutomationAnswer> LinuxPermissionProbe::askAutomationPermission(const QString& applicationID) {
    // What System Events does elsewhere is done here without it, so it never needs a grant.
    if (applicationID == kSystemEventsApplicationID) {
        co_return AutomationAnswer::Allowed;
    }
    // Nothing prompts for the browser: its state is whether a profile holds the extension,
    // switched on.
    if (applicationID == kGoogleChromeApplicationID) {
        switch (status(ProbedPermission::AutomationGoogleChrome)) {
        case ProbedStatus::Allowed:
            co_return AutomationAnswer::Allowed;
        case ProbedStatus::NotDetermined:
            co_return AutomationAnswer::NotDetermined;
        case ProbedStatus::Denied:
            co_return AutomationAnswer::Denied;
        default:
            break;
        }
    }
    co_return AutomationAnswer::Unsupported;
}

} // namespace mivo
