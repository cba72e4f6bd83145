#include "engine/windows/system_window_focus_order.h"

#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "engine/windows/window_switcher_list_cache.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace mivo {

namespace {

constexpr qsizetype kPendingLimit = 128;

/// A window id from its decimal text; none for other text.
std::optional<quint64> windowNumber(const QString& identifier) {
    bool ok = false;
    const quint64 number = identifier.toULongLong(&ok);
    return ok && number <= 0xffffffffULL ? std::optional(number) : std::nullopt;
}

} // namespace

WindowSwitcherItem WindowSwitcherItem::forWindow(const ApplicationWindowSnapshot& window) {
    return {window.processIdentifier, window, window.appName, window.bundleIdentifier, window.applicationPath,
            window.windowTitle};
}

SystemWindowFocusOrder::SystemWindowFocusOrder(Clock& clock, const WindowSystem& windows,
                                               const Workspace& workspace,
                                               WorkspaceApplicationMonitor& applications,
                                               FocusedWindowMonitor& focusedWindow, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_windows(windows)
    , m_workspace(workspace)
    , m_applications(applications)
    , m_focusedWindow(focusedWindow)
    , m_ownProcess(QCoreApplication::applicationPid()) {}

SystemWindowFocusOrder::SwitcherShowing::SwitcherShowing(SystemWindowFocusOrder& order)
    : m_order(&order) {
    ++order.m_switcherShowings;
}

SystemWindowFocusOrder::SwitcherShowing::~SwitcherShowing() {
    if (m_order) {
        --m_order->m_switcherShowings;
    }
}

SystemWindowFocusOrder::~SystemWindowFocusOrder() { stop(); }

void SystemWindowFocusOrder::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    m_workspaceTokens = {
        m_applications.subscribe(
            WorkspaceApplicationEvent::didActivate,
            [this](const RunningApplication& application) { applicationActivated(application); }),
        m_applications.subscribe(WorkspaceApplicationEvent::didLaunch,
                                 [this](const RunningApplication&) {
                                     m_switcherRefreshNeeded = true;
                                     scheduleRefresh();
                                 }),
        m_applications.subscribe(
            WorkspaceApplicationEvent::didTerminate,
            [this](const RunningApplication& application) { applicationTerminated(application); }),
    };
    // The window manager's active window is the one focus report there is: it counts as the
    // window's own report (owners, the activation window, the switcher's intent).
    m_focusedWindowToken = m_focusedWindow.subscribe(
        {FocusedWindowMonitor::EventType::focusChanged}, [this](const FocusedWindowMonitor::Event& event) {
            if (event.current) {
                if (m_switcherCache) {
                    m_switcherCache->refreshSwitcherCacheForFocusedWindow(*event.current);
                }
                if (const auto number = windowNumber(event.current->windowIdentifier)) {
                    handleWindowFocused(*number);
                }
            }
        });
    const QList<DesktopWindow> windows = m_windows.windows();
    m_knownWindows.clear();
    for (const DesktopWindow& window : windows) {
        m_knownWindows.insert(window.id);
    }
    m_windowsConnection =
        connect(&m_windows, &WindowSystem::windowsChanged, this, &SystemWindowFocusOrder::windowsChanged);
    refreshWindowOwnership(true);
    if (const auto frontmost = m_workspace.frontmostProcessIdentifier()) {
        if (const auto window = focusedWindowOf(*frontmost)) {
            recordFocusedWindowSnapshot(*window);
        }
    }
    if (m_switcherCache) {
        m_switcherCache->scheduleWindowSwitcherPrewarm();
    }
}

void SystemWindowFocusOrder::stop() {
    if (!m_started) {
        return;
    }
    m_started = false;
    for (const QUuid& token : std::as_const(m_workspaceTokens)) {
        m_applications.removeSubscription(token);
    }
    m_workspaceTokens.clear();
    if (m_focusedWindowToken) {
        m_focusedWindow.unsubscribe(*m_focusedWindowToken);
        m_focusedWindowToken.reset();
    }
    disconnect(m_windowsConnection);
    m_activation.reset();
    m_intent.reset();
    m_pickSettling.reset();
    m_activationCheck.stop();
    m_switcherRefreshNeeded = false;
    if (m_switcherCache) {
        m_switcherCache->cancelWindowSwitcherPrewarm();
    }
}

QList<WindowSwitcherItem> SystemWindowFocusOrder::sortByFocus(const QList<WindowSwitcherItem>& items) {
    registerItemWindows(items);
    QSet<WindowIdentity> windows;
    QSet<qint64> processes;
    for (const WindowSwitcherItem& item : items) {
        processes.insert(item.processIdentifier);
        if (item.window) {
            windows.insert({item.window->processIdentifier, item.window->windowIdentifier});
        }
    }
    m_windowRecency.removeIf([&](const auto& entry) { return !windows.contains(entry.key()); });
    m_applicationRecency.removeIf([&](const auto& entry) { return !processes.contains(entry.key()); });
    QList<WindowSwitcherItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](const WindowSwitcherItem& a, const WindowSwitcherItem& b) {
                         return recencyRank(a) > recencyRank(b);
                     });
    return sorted;
}

quint64 SystemWindowFocusOrder::recencyRank(const WindowSwitcherItem& item) const {
    if (!item.window) {
        return m_applicationRecency.value(item.processIdentifier, 0);
    }
    return m_windowRecency.value({item.window->processIdentifier, item.window->windowIdentifier}, 0);
}

void SystemWindowFocusOrder::setSelectionIntent(const WindowSwitcherItem& item) {
    SelectionIntent intent{item.processIdentifier, std::nullopt};
    if (item.window) {
        intent.window = WindowIdentity{item.window->processIdentifier, item.window->windowIdentifier};
    }
    m_intent = intent;
}

void SystemWindowFocusOrder::recordActivation(const WindowSwitcherItem& item) {
    PickSettling settling{std::nullopt, m_clock.continuousNow() + kPickSettleTime};
    if (!item.window) {
        m_applicationRecency[item.processIdentifier] = ++m_sequence;
    } else {
        recordWindowFocus(item.window->processIdentifier, item.window->windowIdentifier);
        settling.window = WindowIdentity{item.window->processIdentifier, item.window->windowIdentifier};
    }
    m_intent.reset();
    // The window manager's fallback to one of this program's windows may be reported after the
    // pick was confirmed.
    m_pickSettling = settling;
}

bool SystemWindowFocusOrder::holdsOwnFocus() const {
    return m_switcherShowings > 0 || (m_pickSettling && m_pickSettling->endsAt >= m_clock.continuousNow());
}

bool SystemWindowFocusOrder::isSwitchersOwnFocus(qint64 processIdentifier,
                                                 const std::optional<WindowIdentity>& window) const {
    if (processIdentifier != m_ownProcess || !holdsOwnFocus()) {
        return false;
    }
    // The pick itself is the user's, also when it is one of this program's windows.
    const bool picked = window && ((m_intent && m_intent->window == window) ||
                                   (m_pickSettling && m_pickSettling->window == window));
    return !picked;
}

std::optional<quint64> SystemWindowFocusOrder::windowRecency(qint64 processIdentifier,
                                                             const QString& windowIdentifier) const {
    const auto found = m_windowRecency.constFind({processIdentifier, windowIdentifier});
    return found == m_windowRecency.constEnd() ? std::nullopt : std::optional(*found);
}

std::optional<quint64> SystemWindowFocusOrder::applicationRecency(qint64 processIdentifier) const {
    const auto found = m_applicationRecency.constFind(processIdentifier);
    return found == m_applicationRecency.constEnd() ? std::nullopt : std::optional(*found);
}

void SystemWindowFocusOrder::recordWindowFocus(qint64 processIdentifier, const QString& windowIdentifier) {
    const quint64 at = m_replayedSequence ? *m_replayedSequence : ++m_sequence;
    quint64& window = m_windowRecency[{processIdentifier, windowIdentifier}];
    window = std::max(window, at);
    quint64& application = m_applicationRecency[processIdentifier];
    application = std::max(application, at);
}

bool SystemWindowFocusOrder::isRunning(qint64 processIdentifier) const {
    return runningApplication(m_workspace, processIdentifier).has_value();
}

std::optional<ApplicationWindowSnapshot>
SystemWindowFocusOrder::focusedWindowOf(qint64 processIdentifier) const {
    const std::optional<RunningApplication> application = runningApplication(m_workspace, processIdentifier);
    return application ? ApplicationWindowSnapshot::focusedWindow(m_windows, *application) : std::nullopt;
}

void SystemWindowFocusOrder::applicationActivated(const RunningApplication& application) {
    if (!m_started || !isRunning(application.processIdentifier) ||
        isSwitchersOwnFocus(application.processIdentifier, std::nullopt)) {
        return;
    }
    const qint64 process = application.processIdentifier;
    m_applicationRecency[process] = ++m_sequence;
    m_activation = ActivationState{process, m_clock.continuousNow() + kActivationWindow, false};
    scheduleRefresh();
    m_activationCheck =
        m_clock.startTimer(kActivationCheckDelay, [this, process] { checkActivatedApplication(process); });
}

void SystemWindowFocusOrder::checkActivatedApplication(qint64 processIdentifier) {
    if (!m_started || !isRunning(processIdentifier) || !m_activation ||
        m_activation->processIdentifier != processIdentifier || m_activation->recordedWindow ||
        isSwitchersOwnFocus(processIdentifier, std::nullopt)) {
        return;
    }
    if (const auto window = focusedWindowOf(processIdentifier)) {
        recordFocusedWindowSnapshot(*window);
    }
}

void SystemWindowFocusOrder::applicationTerminated(const RunningApplication& application) {
    if (!m_started) {
        return;
    }
    const qint64 process = application.processIdentifier;
    m_windowRecency.removeIf([&](const auto& entry) { return entry.key().processIdentifier == process; });
    m_applicationRecency.remove(process);
    m_windowOwners.removeIf([&](const auto& entry) { return entry.value() == process; });
    if (m_activation && m_activation->processIdentifier == process) {
        m_activation.reset();
    }
    if (m_intent && m_intent->processIdentifier == process) {
        m_intent.reset();
    }
    if (m_switcherCache) {
        m_switcherCache->removeCachedSwitcherItems(process, std::nullopt);
    }
}

void SystemWindowFocusOrder::recordFocusedWindowSnapshot(const ApplicationWindowSnapshot& snapshot) {
    const qint64 process = snapshot.processIdentifier;
    if (m_intent && m_intent->processIdentifier == process &&
        (!m_intent->window || *m_intent->window != WindowIdentity{process, snapshot.windowIdentifier})) {
        return;
    }
    recordWindowFocus(process, snapshot.windowIdentifier);
    if (m_activation && m_activation->processIdentifier == process) {
        m_activation->recordedWindow = true;
    }
}

void SystemWindowFocusOrder::handleWindowFocused(quint64 window) {
    if (!m_started) {
        return;
    }
    const auto owner = m_windowOwners.constFind(window);
    if (owner == m_windowOwners.constEnd()) {
        if (!m_pendingFocusedWindows.contains(window)) {
            if (m_pendingFocusedWindows.size() >= kPendingLimit) {
                m_pendingFocusSequence.remove(m_pendingFocusedWindows.takeFirst());
            }
            m_pendingFocusedWindows.append(window);
        }
        m_pendingFocusSequence[window] = ++m_sequence;
        scheduleRefresh();
        return;
    }
    const qint64 process = *owner;
    const QString identifier = QString::number(window);
    if (isSwitchersOwnFocus(process, WindowIdentity{process, identifier})) {
        return;
    }
    if (m_pickSettling && process != m_ownProcess) {
        // The focus has left this program's windows: what comes to them next is the user's.
        m_pickSettling.reset();
    }
    if (m_intent) {
        if (m_intent->window == WindowIdentity{process, identifier}) {
            recordWindowFocus(process, identifier);
            return;
        }
        if (m_intent->processIdentifier == process) {
            return;
        }
        m_intent.reset();
    }
    if (m_activation && m_activation->expiresAt >= m_clock.continuousNow() &&
        m_activation->processIdentifier == process) {
        if (m_activation->recordedWindow) {
            return;
        }
        m_activation->recordedWindow = true;
    } else {
        m_activation.reset();
    }
    recordWindowFocus(process, identifier);
}

void SystemWindowFocusOrder::handleWindowDestroyed(quint64 window) {
    m_pendingFocusedWindows.removeAll(window);
    m_pendingFocusSequence.remove(window);
    const auto owner = m_windowOwners.constFind(window);
    if (owner == m_windowOwners.constEnd()) {
        return;
    }
    const qint64 process = *owner;
    m_windowOwners.erase(owner);
    m_windowRecency.remove({process, QString::number(window)});
    m_seededWindows.remove(window);
    if (m_switcherCache) {
        m_switcherCache->removeCachedSwitcherItems(process, QString::number(window));
    }
}

void SystemWindowFocusOrder::windowsChanged() {
    QSet<quint64> current;
    for (const DesktopWindow& window : m_windows.windows()) {
        current.insert(window.id);
    }
    bool appeared = false;
    for (const quint64 window : std::as_const(current)) {
        appeared = appeared || !m_knownWindows.contains(window);
    }
    const QSet<quint64> closed = m_knownWindows - current;
    m_knownWindows = current;
    for (const quint64 window : closed) {
        handleWindowDestroyed(window);
    }
    if (appeared) {
        m_switcherRefreshNeeded = true;
    }
    if (appeared || !closed.isEmpty()) {
        scheduleRefresh();
    }
}

void SystemWindowFocusOrder::flushPendingFocus() {
    const QList<quint64> pending = std::exchange(m_pendingFocusedWindows, {});
    for (const quint64 window : pending) {
        if (m_windowOwners.contains(window)) {
            m_replayedSequence = m_pendingFocusSequence.take(window);
            handleWindowFocused(window);
            m_replayedSequence.reset();
        } else {
            m_pendingFocusedWindows.append(window);
        }
    }
}

void SystemWindowFocusOrder::scheduleRefresh() {
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            if (self) {
                self->performRefresh();
            }
        },
        Qt::QueuedConnection);
}

void SystemWindowFocusOrder::performRefresh() {
    m_refreshPending = false;
    refreshWindowOwnership(false);
    if (std::exchange(m_switcherRefreshNeeded, false) && m_switcherCache) {
        m_switcherCache->scheduleWindowSwitcherPrewarm();
    }
}

void SystemWindowFocusOrder::refreshWindowOwnership(bool seeding) {
    QSet<qint64> regular;
    for (const RunningApplication& application : m_workspace.runningApplications()) {
        if (application.activationPolicy == ApplicationActivationPolicy::regular) {
            regular.insert(application.processIdentifier);
        }
    }
    QHash<quint64, qint64> owners;
    QList<quint64> frontToBack;
    for (const DesktopWindow& window : m_windows.windows()) {
        if (regular.contains(window.processIdentifier)) {
            owners.insert(window.id, window.processIdentifier);
            frontToBack.append(window.id);
        }
    }
    m_windowOwners = owners;
    m_seededWindows.removeIf([&](quint64 window) { return !owners.contains(window); });
    m_windowRecency.removeIf([&](const auto& entry) {
        const auto number = windowNumber(entry.key().windowIdentifier);
        return number && owners.value(*number, 0) != entry.key().processIdentifier;
    });
    m_applicationRecency.removeIf([&](const auto& entry) { return !regular.contains(entry.key()); });
    flushPendingFocus();
    if (!seeding) {
        return;
    }
    for (auto it = frontToBack.crbegin(); it != frontToBack.crend(); ++it) {
        if (m_seededWindows.contains(*it)) {
            continue;
        }
        m_seededWindows.insert(*it);
        const qint64 process = owners.value(*it);
        recordWindowFocus(process, QString::number(*it));
    }
}

void SystemWindowFocusOrder::registerItemWindows(const QList<WindowSwitcherItem>& items) {
    for (const WindowSwitcherItem& item : items) {
        if (!item.window) {
            continue;
        }
        if (const auto number = windowNumber(item.window->windowIdentifier)) {
            m_windowOwners.insert(*number, item.processIdentifier);
        }
    }
    flushPendingFocus();
}

} // namespace mivo
