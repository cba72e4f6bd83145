#include "triggers/window_lifecycle_monitor.h"

#include "engine/common_variables/workspace_application_monitor.h"
#include "platform/permission_probe.h"
#include "platform/session_events.h"

#include <algorithm>
#include <cmath>

namespace mivo {

using namespace std::chrono_literals;
using ReadWindow = WindowLifecycleSnapshotReader::ReadWindow;
using ReadWindows = QMap<QString, ReadWindow>;

namespace {

constexpr Clock::Duration kSpecificPollDelay = 1500ms;
constexpr Clock::Duration kBatchedPollDelay = 500ms;
/// From this many watched applications on, the poll reads a quarter of them per turn.
constexpr std::size_t kBatchedPollFrom = 4;
constexpr int kLastLaunchRetry = 2;
constexpr Clock::Duration kLongestBackOff = 30s;

} // namespace

/// One watched application: its windows as last read and where its reading stands.
struct WindowLifecycleMonitor::ObservedApplication {
    RunningApplication runningApp;
    ReadWindows windowsByIdentifier;
    bool observesDestroyedWindows = false;
    bool observesMinimizedWindows = false;
    QSet<QString> destroyedNotificationWindowIDs;
    QSet<QString> minimizedNotificationWindowIDs;
    /// The newest read's number: a result counts only while it still matches.
    quint64 snapshotRequestID = 0;
    bool snapshotReadInFlight = false;
    /// What the running read was asked for.
    RefreshIntent readIntent;
    std::optional<RefreshIntent> pendingRefreshIntent;
    ClockTimer snapshotRetryTask;
    int consecutiveSnapshotFailures = 0;
    /// No read starts before this point of the continuous clock; none: at once.
    std::optional<Clock::Duration> nextSnapshotReadTime;
};

WindowLifecycleMonitor::WindowLifecycleMonitor(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services) {}

WindowLifecycleMonitor::~WindowLifecycleMonitor() {
    *m_alive = false;
    stopAll();
}

void WindowLifecycleMonitor::subscribe(const QUuid& token, EventKinds events,
                                       RuleTriggerSubscriptionKeySet keys, Handler handler) {
    m_subscriptions.insert_or_assign(token,
                                     Subscription{std::move(events), std::move(keys), std::move(handler)});
    if (m_subscriptions.size() == 1) {
        startObservation();
    } else {
        reconcileObservedApplications();
    }
    updateClosedDiffTask();
}

void WindowLifecycleMonitor::updateSubscription(const QUuid& token, EventKinds events,
                                                RuleTriggerSubscriptionKeySet keys) {
    const auto found = m_subscriptions.find(token);
    if (found == m_subscriptions.end()) {
        return;
    }
    found->second.events = std::move(events);
    found->second.keys = std::move(keys);
    reconcileObservedApplications();
    updateClosedDiffTask();
}

void WindowLifecycleMonitor::unsubscribe(const QUuid& token) {
    if (m_subscriptions.erase(token) == 0) {
        return;
    }
    if (m_subscriptions.empty()) {
        stopAll();
        return;
    }
    reconcileObservedApplications();
    updateClosedDiffTask();
}

QList<qint64> WindowLifecycleMonitor::observedProcesses() const {
    QList<qint64> processes;
    for (const auto& entry : m_observedApplications) {
        processes.append(entry.first);
    }
    return processes;
}

bool WindowLifecycleMonitor::isAnyApplicationKey(const RuleTriggerSubscriptionKey& key) {
    const std::optional<RuleApplicationReference> target = parseApplicationTarget(key.signature);
    return target && target->bundleIdentifier == RuleApplicationReference::anyApplicationBundleIdentifier();
}

bool WindowLifecycleMonitor::isTrusted() const {
    return m_services.permissions == nullptr ||
           m_services.permissions->status(ProbedPermission::Accessibility) == ProbedStatus::Allowed;
}

void WindowLifecycleMonitor::untrusted() {
    if (m_untrusted) {
        m_untrusted();
    }
}

bool WindowLifecycleMonitor::shouldObserve(const RunningApplication& application) const {
    if (application.activationPolicy != ApplicationActivationPolicy::regular) {
        return false;
    }
    for (const auto& [token, subscription] : m_subscriptions) {
        for (const RuleTriggerSubscriptionKey& key : subscription.keys) {
            if (matchesApplicationTarget(key.signature, application)) {
                return true;
            }
        }
    }
    return false;
}

bool WindowLifecycleMonitor::hasAnyApplicationSubscription() const {
    for (const auto& [token, subscription] : m_subscriptions) {
        if (std::any_of(subscription.keys.begin(), subscription.keys.end(), isAnyApplicationKey)) {
            return true;
        }
    }
    return false;
}

bool WindowLifecycleMonitor::wantsEvents(WindowLifecycleEventKind kind) const {
    return std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
                       [kind](const auto& entry) { return entry.second.events.contains(kind); });
}

void WindowLifecycleMonitor::startObservation() {
    if (m_observing || m_services.windows == nullptr || m_services.workspace == nullptr) {
        return;
    }
    m_observing = true;
    if (m_services.session != nullptr) {
        m_sessionConnections.push_back(
            connect(m_services.session, &SessionEvents::locked, this, &WindowLifecycleMonitor::screenLocked));
        m_sessionConnections.push_back(connect(m_services.session, &SessionEvents::unlocked, this,
                                               &WindowLifecycleMonitor::screenUnlocked));
    }
    m_sessionConnections.push_back(connect(m_services.windows, &ApplicationWindows::notified, this,
                                           &WindowLifecycleMonitor::handleNotification));
    if (m_services.permissions != nullptr) {
        // Access granted later (on Linux: the display found ready) starts what was refused.
        m_sessionConnections.push_back(connect(
            m_services.permissions, &PermissionProbe::changed, this, [this](ProbedPermission permission) {
                if (permission == ProbedPermission::Accessibility && isTrusted()) {
                    reconcileObservedApplications();
                }
            }));
    }
    observeRunningApplications();
    if (m_services.applications != nullptr) {
        m_workspaceTokens.push_back(m_services.applications->subscribe(
            WorkspaceApplicationEvent::didLaunch,
            [this](const RunningApplication& application) { handleApplicationLaunch(application, 0); }));
        m_workspaceTokens.push_back(m_services.applications->subscribe(
            WorkspaceApplicationEvent::didTerminate, [this](const RunningApplication& application) {
                stopObservingApplication(application.processIdentifier);
            }));
    }
}

void WindowLifecycleMonitor::stopAll() {
    if (m_services.applications != nullptr) {
        for (const QUuid& token : m_workspaceTokens) {
            m_services.applications->removeSubscription(token);
        }
    }
    m_workspaceTokens.clear();
    for (const QMetaObject::Connection& connection : m_sessionConnections) {
        disconnect(connection);
    }
    m_sessionConnections.clear();
    m_observerRetryTasks.clear();
    m_isScreenLocked = false;
    m_closedDiffTask.stop();
    while (!m_observedApplications.empty()) {
        stopObservingApplication(m_observedApplications.begin()->first);
    }
    m_observing = false;
}

void WindowLifecycleMonitor::observeRunningApplications() {
    if (!isTrusted()) {
        return;
    }
    for (const RunningApplication& application : m_services.workspace->runningApplications()) {
        if (shouldObserve(application)) {
            startObservingApplication(application, false);
        }
    }
}

void WindowLifecycleMonitor::startObservingApplication(const RunningApplication& application,
                                                       bool emitsCreatedEvents) {
    const qint64 process = application.processIdentifier;
    if (!isTrusted() || !shouldObserve(application) || m_observedApplications.contains(process)) {
        return;
    }
    if (!m_services.windows->startObserving(process)) {
        return;
    }
    auto observed = std::make_shared<ObservedApplication>();
    observed->runningApp = application;
    m_observedApplications.emplace(process, observed);
    requestRefresh(observed, RefreshIntent{emitsCreatedEvents, false, false});
    observed->observesDestroyedWindows = wantsEvents(WindowLifecycleEventKind::closed);
    observed->observesMinimizedWindows = wantsEvents(WindowLifecycleEventKind::minimized);
}

void WindowLifecycleMonitor::handleApplicationLaunch(const RunningApplication& application, int attempt) {
    const qint64 process = application.processIdentifier;
    // The first read of a fresh application reports the windows it finds as created.
    startObservingApplication(application, true);
    if (m_observedApplications.contains(process)) {
        return;
    }
    const bool running = runningApplication(*m_services.workspace, process).has_value();
    if (attempt > kLastLaunchRetry || !shouldObserve(application) || !running) {
        m_observerRetryTasks.erase(process);
        return;
    }
    m_observerRetryTasks.erase(process);
    const auto delay = std::chrono::seconds(1LL << attempt);
    m_observerRetryTasks.insert_or_assign(process,
                                          m_services.clock->startTimer(delay, [this, application, attempt] {
                                              m_observerRetryTasks.erase(application.processIdentifier);
                                              if (!m_subscriptions.empty()) {
                                                  handleApplicationLaunch(application, attempt + 1);
                                              }
                                          }));
}

void WindowLifecycleMonitor::stopObservingApplication(qint64 processIdentifier) {
    m_observerRetryTasks.erase(processIdentifier);
    const auto found = m_observedApplications.find(processIdentifier);
    if (found == m_observedApplications.end()) {
        return;
    }
    const Observed application = found->second;
    m_observedApplications.erase(found);
    ++application->snapshotRequestID;
    application->snapshotRetryTask.stop();
    // Ends the watch and every window registration of the process at once.
    m_services.windows->stopObserving(processIdentifier);
}

void WindowLifecycleMonitor::reconcileObservedApplications() {
    if (!m_observing || !isTrusted()) {
        return;
    }
    QList<qint64> dropped;
    for (const auto& [process, application] : m_observedApplications) {
        if (!shouldObserve(application->runningApp)) {
            dropped.append(process);
        }
    }
    for (const qint64 process : dropped) {
        stopObservingApplication(process);
    }
    observeRunningApplications();
    const auto observed = m_observedApplications;
    for (const auto& [process, application] : observed) {
        updateObservation(application, WindowLifecycleEventKind::closed);
        updateObservation(application, WindowLifecycleEventKind::minimized);
    }
    updateClosedDiffTask();
}

void WindowLifecycleMonitor::updateObservation(const Observed& application, WindowLifecycleEventKind kind) {
    const bool closed = kind == WindowLifecycleEventKind::closed;
    bool& observes = closed ? application->observesDestroyedWindows : application->observesMinimizedWindows;
    QSet<QString>& identifiers =
        closed ? application->destroyedNotificationWindowIDs : application->minimizedNotificationWindowIDs;
    if (wantsEvents(kind)) {
        // The window pass of this read registers the windows.
        requestRefresh(application, RefreshIntent{});
        observes = true;
        return;
    }
    if (!observes) {
        return;
    }
    const ApplicationWindowNotification notification =
        closed ? ApplicationWindowNotification::elementDestroyed
               : ApplicationWindowNotification::windowMiniaturized;
    for (const ReadWindow& window : std::as_const(application->windowsByIdentifier)) {
        m_services.windows->removeWindowNotification(application->runningApp.processIdentifier,
                                                     window.element, notification);
    }
    identifiers.clear();
    observes = false;
}

void WindowLifecycleMonitor::requestRefresh(const Observed& application, const RefreshIntent& intent) {
    if (m_isScreenLocked) {
        return;
    }
    if (!isTrusted()) {
        stopObservingApplication(application->runningApp.processIdentifier);
        untrusted();
        return;
    }
    const auto merge = [&] {
        application->pendingRefreshIntent =
            application->pendingRefreshIntent ? application->pendingRefreshIntent->merged(intent) : intent;
    };
    if (application->snapshotReadInFlight) {
        merge();
        return;
    }
    if (!application->nextSnapshotReadTime ||
        m_services.clock->continuousNow() >= *application->nextSnapshotReadTime) {
        startRead(application, intent);
        return;
    }
    merge();
    scheduleDeferredRefresh(application);
}

void WindowLifecycleMonitor::startRead(const Observed& application, const RefreshIntent& intent) {
    application->snapshotReadInFlight = true;
    application->readIntent = intent;
    const quint64 requestID = ++application->snapshotRequestID;
    const RunningApplication& running = application->runningApp;
    WindowLifecycleSnapshotReader::Request request;
    request.appName = running.localizedName.value_or(QString());
    request.bundleIdentifier = running.bundleIdentifier.value_or(QString());
    request.applicationPath = running.bundlePath;
    request.processIdentifier = running.processIdentifier;
    request.previousSnapshots = WindowLifecycleSnapshotReader::snapshots(application->windowsByIdentifier);
    [[maybe_unused]] auto reading = runRead(application, requestID, intent, std::move(request));
}

QCoro::Task<void> WindowLifecycleMonitor::runRead(std::weak_ptr<ObservedApplication> weakApplication,
                                                  quint64 requestID, RefreshIntent intent,
                                                  WindowLifecycleSnapshotReader::Request request) {
    const std::shared_ptr<bool> alive = m_alive;
    // The platform answers later, with its reads done away from the main thread.
    request.windows = co_await m_services.windows->readWindows(request.processIdentifier);
    const WindowLifecycleSnapshotReader::ReadResult result = WindowLifecycleSnapshotReader::read(request);
    const Observed application = weakApplication.lock();
    if (!*alive || !application) {
        co_return;
    }
    const auto found = m_observedApplications.find(request.processIdentifier);
    if (found == m_observedApplications.end() || found->second != application ||
        application->snapshotRequestID != requestID) {
        co_return;
    }
    application->snapshotReadInFlight = false;
    if (result) {
        application->consecutiveSnapshotFailures = 0;
        application->nextSnapshotReadTime.reset();
        applyWindows(*application, *result, intent);
        // The handlers may have changed what is watched meanwhile.
        const auto still = m_observedApplications.find(request.processIdentifier);
        if (still != m_observedApplications.end() && still->second == application &&
            application->pendingRefreshIntent) {
            const RefreshIntent pending = *std::exchange(application->pendingRefreshIntent, std::nullopt);
            requestRefresh(application, pending);
        }
        co_return;
    }
    recordSnapshotFailure(*application);
    application->pendingRefreshIntent =
        application->pendingRefreshIntent ? application->pendingRefreshIntent->merged(intent) : intent;
    scheduleDeferredRefresh(application);
}

void WindowLifecycleMonitor::recordSnapshotFailure(ObservedApplication& application) {
    const int failures = ++application.consecutiveSnapshotFailures;
    const Clock::Duration delay =
        std::min<Clock::Duration>(std::chrono::seconds(1LL << (std::min(failures, 6) - 1)), kLongestBackOff);
    application.nextSnapshotReadTime = m_services.clock->continuousNow() + delay;
}

void WindowLifecycleMonitor::scheduleDeferredRefresh(const Observed& application) {
    if (application->snapshotRetryTask.isActive()) {
        return;
    }
    const Clock::Duration now = m_services.clock->continuousNow();
    const Clock::Duration wait = application->nextSnapshotReadTime && *application->nextSnapshotReadTime > now
                                     ? *application->nextSnapshotReadTime - now
                                     : Clock::Duration::zero();
    const std::weak_ptr<ObservedApplication> weak = application;
    application->snapshotRetryTask = m_services.clock->startTimer(wait, [this, weak] {
        const Observed application = weak.lock();
        if (!application) {
            return;
        }
        const auto found = m_observedApplications.find(application->runningApp.processIdentifier);
        if (found == m_observedApplications.end() || found->second != application) {
            return;
        }
        application->snapshotRetryTask.stop();
        if (application->pendingRefreshIntent) {
            const RefreshIntent pending = *std::exchange(application->pendingRefreshIntent, std::nullopt);
            requestRefresh(application, pending);
        }
    });
}

void WindowLifecycleMonitor::applyWindows(ObservedApplication& application, const ReadWindows& windows,
                                          const RefreshIntent& intent) {
    const qint64 process = application.runningApp.processIdentifier;
    application.destroyedNotificationWindowIDs.removeIf(
        [&](const QString& identifier) { return !windows.contains(identifier); });
    application.minimizedNotificationWindowIDs.removeIf(
        [&](const QString& identifier) { return !windows.contains(identifier); });
    if (application.observesDestroyedWindows) {
        for (auto it = application.windowsByIdentifier.cbegin(); it != application.windowsByIdentifier.cend();
             ++it) {
            if (!windows.contains(it.key())) {
                m_services.windows->removeWindowNotification(process, it->element,
                                                             ApplicationWindowNotification::elementDestroyed);
            }
        }
    }
    const WindowSnapshotMap previous =
        WindowLifecycleSnapshotReader::snapshots(application.windowsByIdentifier);
    application.windowsByIdentifier = windows;
    const std::vector<WindowLifecycleTransitionResolver::Transition> transitions =
        WindowLifecycleTransitionResolver::transitions(
            previous, WindowLifecycleSnapshotReader::snapshots(windows), intent.emitsCreatedEvents,
            intent.emitsClosedEvents, intent.emitsMinimizedEvents);
    const auto deliverTransition = [this](const WindowLifecycleTransitionResolver::Transition& transition) {
        deliver(Event{transition.kind, transition.snapshot, m_services.clock->now(), transition.windowCount});
    };
    for (const auto& transition : transitions) {
        if (transition.kind == WindowLifecycleEventKind::closed) {
            deliverTransition(transition);
        }
    }
    for (const ReadWindow& window : windows) {
        if (wantsEvents(WindowLifecycleEventKind::closed)) {
            registerWindow(application, window, ApplicationWindowNotification::elementDestroyed,
                           application.destroyedNotificationWindowIDs);
        }
        if (wantsEvents(WindowLifecycleEventKind::minimized)) {
            registerWindow(application, window, ApplicationWindowNotification::windowMiniaturized,
                           application.minimizedNotificationWindowIDs);
        }
    }
    for (const auto& transition : transitions) {
        if (transition.kind != WindowLifecycleEventKind::closed) {
            deliverTransition(transition);
        }
    }
}

void WindowLifecycleMonitor::registerWindow(ObservedApplication& application, const ReadWindow& window,
                                            ApplicationWindowNotification notification,
                                            QSet<QString>& identifiers) {
    const QString& identifier = window.snapshot.windowIdentifier;
    if (identifiers.contains(identifier)) {
        return;
    }
    // Left out when refused, so that the next window pass tries again.
    if (m_services.windows->addWindowNotification(application.runningApp.processIdentifier, window.element,
                                                  notification) != WindowNotificationRegistration::failed) {
        identifiers.insert(identifier);
    }
}

void WindowLifecycleMonitor::handleNotification(qint64 processIdentifier,
                                                ApplicationWindowNotification notification) {
    if (m_isScreenLocked) {
        return;
    }
    const auto found = m_observedApplications.find(processIdentifier);
    if (found == m_observedApplications.end()) {
        return;
    }
    const Observed application = found->second;
    if (!isTrusted()) {
        stopObservingApplication(processIdentifier);
        untrusted();
        return;
    }
    switch (notification) {
    case ApplicationWindowNotification::windowCreated:
        requestRefresh(application, RefreshIntent{true, false, false});
        return;
    case ApplicationWindowNotification::elementDestroyed:
        if (wantsEvents(WindowLifecycleEventKind::closed)) {
            // A read already running may predate the closing: its result is dropped, and the
            // next read also reports what the dropped one was asked for.
            RefreshIntent intent{false, true, false};
            if (application->snapshotReadInFlight) {
                intent = intent.merged(application->readIntent);
            }
            ++application->snapshotRequestID;
            application->snapshotReadInFlight = false;
            requestRefresh(application, intent);
        }
        return;
    case ApplicationWindowNotification::windowMiniaturized:
        if (wantsEvents(WindowLifecycleEventKind::minimized)) {
            requestRefresh(application, RefreshIntent{false, false, true});
        }
        return;
    }
}

void WindowLifecycleMonitor::updateClosedDiffTask() {
    const bool wanted =
        wantsEvents(WindowLifecycleEventKind::closed) || wantsEvents(WindowLifecycleEventKind::minimized);
    if (!wanted || !m_observing) {
        m_closedDiffTask.stop();
        return;
    }
    if (!m_closedDiffTask.isActive()) {
        scheduleClosedDiff();
    }
}

void WindowLifecycleMonitor::scheduleClosedDiff() {
    const Clock::Duration delay =
        hasAnyApplicationSubscription() || m_observedApplications.size() >= kBatchedPollFrom
            ? kBatchedPollDelay
            : kSpecificPollDelay;
    m_closedDiffTask = m_services.clock->startTimer(delay, [this] { runClosedDiff(); });
}

void WindowLifecycleMonitor::runClosedDiff() {
    // Armed again first: the poll runs as long as it is not stopped.
    scheduleClosedDiff();
    const bool closed = wantsEvents(WindowLifecycleEventKind::closed);
    const bool minimized = wantsEvents(WindowLifecycleEventKind::minimized);
    if (m_isScreenLocked || (!closed && !minimized)) {
        return;
    }
    for (const Observed& application : nextClosedDiffBatch()) {
        // A poll never reports created windows: those are announced.
        requestRefresh(application, RefreshIntent{false, closed, minimized});
    }
}

QList<WindowLifecycleMonitor::Observed> WindowLifecycleMonitor::nextClosedDiffBatch() {
    QList<Observed> all;
    for (const auto& entry : m_observedApplications) {
        all.append(entry.second); // ascending process identifiers
    }
    const int count = int(all.size());
    if (!hasAnyApplicationSubscription() && count < int(kBatchedPollFrom)) {
        m_closedDiffCursor = 0;
        return all;
    }
    if (count == 0) {
        m_closedDiffCursor = 0;
        return {};
    }
    const int batch = std::max(1, int(std::ceil(count * 0.25)));
    QList<Observed> chosen;
    for (int index = 0; index < batch; ++index) {
        chosen.append(all[(m_closedDiffCursor + index) % count]);
    }
    m_closedDiffCursor = (m_closedDiffCursor + batch) % count;
    return chosen;
}

void WindowLifecycleMonitor::screenLocked() {
    m_isScreenLocked = true;
    for (const auto& [process, application] : m_observedApplications) {
        ++application->snapshotRequestID;
        application->snapshotReadInFlight = false;
        application->pendingRefreshIntent.reset();
        application->snapshotRetryTask.stop();
    }
}

void WindowLifecycleMonitor::screenUnlocked() {
    if (!m_isScreenLocked) {
        return;
    }
    m_isScreenLocked = false;
    // What changed meanwhile is taken in without events.
    const auto observed = m_observedApplications;
    for (const auto& [process, application] : observed) {
        requestRefresh(application, RefreshIntent{});
    }
}

void WindowLifecycleMonitor::deliver(const Event& event) {
    std::vector<Handler> handlers;
    for (const auto& [token, subscription] : m_subscriptions) {
        if (subscription.events.contains(event.kind)) {
            handlers.push_back(subscription.handler);
        }
    }
    for (const Handler& handler : handlers) {
        handler(event);
    }
}

} // namespace mivo
