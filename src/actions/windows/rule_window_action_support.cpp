#include "actions/windows/rule_window_action_support.h"

#include "actions/windows/window_switcher_presenter.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "model/schema/rule_value_schema.h"
#include "platform/clock.h"
#include "platform/permission_probe.h"
#include "platform/screens.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QSet>
#include <cmath>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

bool sameFrame(const QRectF& rectangle, const ApplicationWindowFrame& frame, double tolerance = 1.0) {
    const QRectF normalized = rectangle.normalized();
    return near(normalized.x(), frame.x, tolerance) && near(normalized.y(), frame.y, tolerance) &&
           near(normalized.width(), frame.width, tolerance) &&
           near(normalized.height(), frame.height, tolerance);
}

const RuleComponentValue* entry(const RuleComponentValue::Dictionary& values, const char* key) {
    const auto found = values.find(QString::fromLatin1(key));
    return found == values.end() ? nullptr : &found->second;
}

std::optional<QString> nonEmptyStringValue(const RuleComponentValue::Dictionary& values, const char* key) {
    const RuleComponentValue* value = entry(values, key);
    const QString* text = value != nullptr ? value->asString() : nullptr;
    return text != nullptr && !text->isEmpty() ? std::optional<QString>(*text) : std::nullopt;
}

double numberValue(const RuleComponentValue::Dictionary& values, const char* key) {
    const RuleComponentValue* value = entry(values, key);
    if (value == nullptr) {
        return 0;
    }
    if (const double* number = value->asNumber()) {
        return *number;
    }
    if (const qint64* integer = value->asInteger()) {
        return double(*integer);
    }
    return 0;
}

} // namespace

RuleWindowActionSupport::RuleWindowActionSupport(Workspace& workspace, WindowSystem& windows,
                                                 const Screens& screens, Clock& clock,
                                                 const PermissionProbe* permissions,
                                                 const WindowSwitcherPresenter* switcher)
    : m_workspace(workspace)
    , m_windows(windows)
    , m_screens(screens)
    , m_clock(clock)
    , m_permissions(permissions)
    , m_switcher(switcher)
    , m_applications(workspace, clock) {}

bool RuleWindowActionSupport::accessibilityTrusted() const {
    return m_permissions == nullptr ||
           m_permissions->status(ProbedPermission::Accessibility) == ProbedStatus::Allowed;
}

QString RuleWindowActionSupport::identifierOf(const DesktopWindow& window) {
    return window.hasNumber ? QString::number(window.id) : QString::number(::qHash(window.id));
}

QList<ApplicationWindowSnapshot>
RuleWindowActionSupport::elementSnapshots(const RunningApplication& application) const {
    QList<ApplicationWindowSnapshot> snapshots;
    for (const DesktopWindow& window : m_windows.windows()) {
        if (window.processIdentifier == application.processIdentifier && window.readable) {
            ApplicationWindowSnapshot snapshot =
                ApplicationWindowSnapshot::make(application, window, identifierOf(window));
            // Our own switcher's panel is nobody's target, also when Mivo's windows are asked for.
            if (!isOwnSwitcherPanel(snapshot)) {
                snapshots.append(std::move(snapshot));
            }
        }
    }
    return snapshots;
}

QCoro::Task<QList<ApplicationWindowSnapshot>>
RuleWindowActionSupport::targetWindows(RuleWindowTarget target, RuleActionContext context) const {
    switch (target.source) {
    case RuleWindowTargetSource::application:
        if (!target.application) {
            co_return {};
        }
        co_return applicationWindows(*target.application, target.scope);
    case RuleWindowTargetSource::allApplications:
        co_return listedWindows(std::nullopt, false);
    case RuleWindowTargetSource::variable:
        break;
    }
    if (!target.variable) {
        co_return {};
    }
    const RuleVariableReference reference = *target.variable;
    const std::optional<RuleActionVariableResolver> resolver =
        RuleActionVariableResolver::make(context, QSet<RuleVariableReference>{reference});
    if (!resolver) {
        co_return {};
    }
    const std::optional<RuleAvailableVariable> variable = resolver->availableVariable(reference);
    if (!variable || variable->schema != RuleValueSchema::window()) {
        co_return {};
    }
    QCoro::Task<std::optional<RuleComponentValue>> reading = resolver->value(reference);
    const std::optional<RuleComponentValue> value = co_await reading;
    if (!value) {
        co_return {};
    }
    const std::optional<ApplicationWindowSnapshot> snapshot = fromVariableValue(*value);
    co_return snapshot ? QList<ApplicationWindowSnapshot>{*snapshot} : QList<ApplicationWindowSnapshot>{};
}

QList<ApplicationWindowSnapshot>
RuleWindowActionSupport::applicationWindows(const RuleApplicationReference& reference,
                                            RuleWindowTargetScope scope) const {
    if (!accessibilityTrusted()) {
        return {};
    }
    const std::optional<RunningApplication> application =
        m_applications.frontmostRunningApplication(m_applications.runningApplicationsMatching(reference));
    if (!application) {
        return {};
    }
    if (scope == RuleWindowTargetScope::all) {
        return elementSnapshots(*application);
    }
    const std::optional<ApplicationWindowSnapshot> window = lastUsedWindow(*application);
    return window ? QList<ApplicationWindowSnapshot>{*window} : QList<ApplicationWindowSnapshot>{};
}

std::optional<ApplicationWindowSnapshot>
RuleWindowActionSupport::lastUsedWindow(const RunningApplication& application) const {
    if (std::optional<ApplicationWindowSnapshot> main =
            ApplicationWindowSnapshot::mainWindow(m_windows, application);
        main && !isOwnSwitcherPanel(*main)) {
        return main;
    }
    const QList<ApplicationWindowSnapshot> all = elementSnapshots(application);
    return all.isEmpty() ? std::nullopt : std::optional(all.first());
}

QList<ApplicationWindowSnapshot>
RuleWindowActionSupport::listedWindows(const std::optional<RunningApplication>& application,
                                       bool includeAll) const {
    if (!accessibilityTrusted()) {
        return {};
    }
    QList<OnScreenWindow> entries;
    if (includeAll) {
        for (const DesktopWindow& window : m_windows.windows()) {
            entries.append({window.id, window.processIdentifier, window.standard ? 0 : 1,
                            QRectF(window.frame), std::nullopt});
        }
    } else {
        entries = m_windows.onScreenWindows();
    }
    QSet<qint64> owners;
    for (const OnScreenWindow& entry : std::as_const(entries)) {
        owners.insert(entry.ownerProcessIdentifier);
    }
    QList<RunningApplication> candidates;
    QHash<qint64, QList<ApplicationWindowSnapshot>> snapshots;
    for (const RunningApplication& running : m_workspace.runningApplications()) {
        if (running.activationPolicy != ApplicationActivationPolicy::regular ||
            (application && running.processIdentifier != application->processIdentifier) ||
            (!includeAll && !owners.contains(running.processIdentifier)) ||
            m_workspace.isTerminated(running.processIdentifier)) {
            continue;
        }
        candidates.append(running);
        snapshots.insert(running.processIdentifier, elementSnapshots(running));
    }
    const auto key = [](qint64 processIdentifier, const QString& identifier) {
        return QString::number(processIdentifier) + u':' + identifier;
    };
    QSet<QString> matched;
    QSet<QString> emitted;
    QList<ApplicationWindowSnapshot> listed;
    for (const OnScreenWindow& entry : std::as_const(entries)) {
        const auto owned = snapshots.constFind(entry.ownerProcessIdentifier);
        if (entry.layer != 0 || owned == snapshots.constEnd() || !entry.bounds.isValid() ||
            (!includeAll && entry.alpha && *entry.alpha <= 0.01)) {
            continue;
        }
        const ApplicationWindowSnapshot* match = nullptr;
        int matches = 0;
        for (const ApplicationWindowSnapshot& snapshot : *owned) {
            if (sameFrame(entry.bounds, snapshot.frame)) {
                match = &snapshot;
                ++matches;
            }
        }
        if (matches != 1) {
            continue;
        }
        ApplicationWindowSnapshot window = *match;
        matched.insert(key(window.processIdentifier, window.windowIdentifier));
        window.windowIdentifier = QString::number(quint32(entry.number));
        if (isOwnSwitcherPanel(window) || (window.isMinimized && !includeAll) ||
            window.windowTitle.isEmpty() || window.frame.width <= 0 || window.frame.height <= 0) {
            continue;
        }
        if (!emitted.contains(key(window.processIdentifier, window.windowIdentifier))) {
            emitted.insert(key(window.processIdentifier, window.windowIdentifier));
            listed.append(window);
        }
    }
    if (includeAll) {
        for (const RunningApplication& candidate : std::as_const(candidates)) {
            for (const ApplicationWindowSnapshot& window : snapshots.value(candidate.processIdentifier)) {
                const QString windowKey = key(window.processIdentifier, window.windowIdentifier);
                if (window.frame.width <= 0 || window.frame.height <= 0 || window.windowTitle.isEmpty() ||
                    matched.contains(windowKey) || isOwnSwitcherPanel(window) ||
                    emitted.contains(windowKey)) {
                    continue;
                }
                emitted.insert(windowKey);
                listed.append(window);
            }
        }
    }
    return listed;
}

bool RuleWindowActionSupport::isOwnSwitcherPanel(const ApplicationWindowSnapshot& window) const {
    if (window.processIdentifier != QCoreApplication::applicationPid() || m_switcher == nullptr) {
        return false;
    }
    const std::optional<WindowSwitcherPanelWindow> panel = m_switcher->panelWindow();
    if (!panel) {
        return false;
    }
    if (QString::number(panel->id) == window.windowIdentifier) {
        return true;
    }
    const std::optional<QRectF> frame = windowServerFrame(QRectF(panel->frame));
    return frame && sameFrame(*frame, window.frame);
}

std::optional<QRectF> RuleWindowActionSupport::windowServerFrame(const QRectF& rectangle) const {
    const std::optional<QList<ScreenInfo>> screens = m_screens.screens();
    if (!screens || screens->isEmpty()) {
        return std::nullopt;
    }
    return rectangle;
}

std::optional<ApplicationWindowSnapshot>
RuleWindowActionSupport::fromVariableValue(const RuleComponentValue& value) {
    const RuleComponentValue::Dictionary* values = value.asDictionary();
    if (values == nullptr) {
        return std::nullopt;
    }
    const RuleComponentValue* applicationValue = entry(*values, "application");
    const RuleApplicationReference* application =
        applicationValue != nullptr ? applicationValue->asApplication() : nullptr;
    const RuleComponentValue* processValue = entry(*values, "processID");
    const qint64* processIdentifier = processValue != nullptr ? processValue->asInteger() : nullptr;
    const std::optional<QString> windowIdentifier = nonEmptyStringValue(*values, "windowID");
    if (application == nullptr || processIdentifier == nullptr || !windowIdentifier) {
        return std::nullopt;
    }
    const RuleComponentValue* minimized = entry(*values, "isMinimized");
    const bool* isMinimized = minimized != nullptr ? minimized->asBoolean() : nullptr;
    return ApplicationWindowSnapshot{
        .appName = nonEmptyStringValue(*values, "appName").value_or(application->name.value_or(QString())),
        .bundleIdentifier = nonEmptyStringValue(*values, "bundleID")
                                .value_or(application->bundleIdentifier.value_or(QString())),
        .applicationPath = application->path,
        .processIdentifier = *processIdentifier,
        .windowTitle = nonEmptyStringValue(*values, "windowTitle").value_or(QString()),
        .windowIdentifier = *windowIdentifier,
        .frame = {numberValue(*values, "windowX"), numberValue(*values, "windowY"),
                  numberValue(*values, "windowWidth"), numberValue(*values, "windowHeight")},
        .isMinimized = isMinimized != nullptr && *isMinimized,
    };
}

std::optional<FrontmostWindowEvidence>
RuleWindowActionSupport::frontmostWindowEvidence(qint64 processIdentifier) const {
    for (const OnScreenWindow& entry : m_windows.onScreenWindows()) {
        if (entry.ownerProcessIdentifier == processIdentifier && entry.layer == 0 &&
            (!entry.alpha || *entry.alpha > 0.01)) {
            return FrontmostWindowEvidence{QString::number(entry.number),
                                           entry.bounds.isValid() ? std::optional<QRectF>(entry.bounds)
                                                                  : std::nullopt};
        }
    }
    return std::nullopt;
}

RuleActionExecutionResult
RuleWindowActionSupport::confirmedResult(const QString& verification,
                                         std::optional<RuleLoggerLoggedValue> apiReturned,
                                         const RuleLoggerDetails& extra) {
    RuleLoggerDetails details;
    if (apiReturned) {
        details.emplace(QStringLiteral("apiCalled"), V::boolean(true));
        details.emplace(QStringLiteral("apiReturned"), std::move(*apiReturned));
    }
    RuleLoggerDetails reasonDetails{{QStringLiteral("verification"), V::string(verification)},
                                    {QStringLiteral("confirmed"), V::boolean(true)}};
    for (const auto& [name, value] : extra) {
        reasonDetails.insert_or_assign(name, value);
    }
    return {{},
            std::move(details),
            RuleActionOutcome::succeeded(
                RuleLoggerReason{QStringLiteral("window_state_confirmed"), std::move(reasonDetails)})};
}

std::optional<DesktopWindow>
RuleWindowActionSupport::windowElementMatchingIdentifier(qint64 processIdentifier,
                                                         const QString& identifier) const {
    for (const DesktopWindow& window : m_windows.windows()) {
        if (window.processIdentifier == processIdentifier && window.readable &&
            identifierOf(window) == identifier) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<DesktopWindow>
RuleWindowActionSupport::windowMatchingFrame(qint64 processIdentifier,
                                             const ApplicationWindowFrame& frame) const {
    std::optional<DesktopWindow> found;
    for (const DesktopWindow& window : m_windows.windows()) {
        if (window.processIdentifier != processIdentifier || !window.readable ||
            !sameFrame(QRectF(window.frame), ApplicationWindowFrame{frame.x, frame.y, std::abs(frame.width),
                                                                    std::abs(frame.height)})) {
            continue;
        }
        if (found) {
            return std::nullopt;
        }
        found = window;
    }
    return found;
}

QCoro::Task<bool> RuleWindowActionSupport::poll(Clock::Duration interval, int checks,
                                                std::function<bool()> check, CancellationToken token) const {
    token.throwIfCancelled();
    if (check()) {
        co_return true;
    }
    for (int sleeps = 1;; ++sleeps) {
        QCoro::Task<void> pause = m_clock.sleep(interval, token);
        co_await pause;
        if (sleeps >= checks) {
            co_return false;
        }
        if (check()) {
            co_return true;
        }
    }
}

QCoro::Task<RuleActionExecutionResult>
RuleWindowActionSupport::perform(RuleWindowActionOperation operation,
                                 WindowActionRuntimeConfiguration configuration,
                                 RuleActionContext context) const {
    QCoro::Task<QList<ApplicationWindowSnapshot>> resolving = targetWindows(configuration.target, context);
    QList<ApplicationWindowSnapshot> windows = co_await resolving;
    if (windows.isEmpty()) {
        throw RuleWindowActionError::targetUnavailable(QStringLiteral("window_not_found"),
                                                       windowActionNotCalled());
    }
    QCoro::Task<RuleActionExecutionResult> performing = performOnWindows(
        operation, std::move(windows), configuration.operation.screenID, context.cancellation);
    RuleActionExecutionResult result = co_await performing;
    if (!result.logDetails.contains(QStringLiteral("apiReturned"))) {
        result.logDetails.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(false));
        result.logDetails.insert_or_assign(QStringLiteral("apiReturned"),
                                           V::string(QStringLiteral("not_called")));
    } else if (!result.logDetails.contains(QStringLiteral("apiCalled"))) {
        result.logDetails.emplace(QStringLiteral("apiCalled"), V::boolean(true));
    }
    co_return result;
}

QCoro::Task<RuleActionExecutionResult>
RuleWindowActionSupport::performOnWindows(RuleWindowActionOperation operation,
                                          QList<ApplicationWindowSnapshot> windows,
                                          std::optional<QString> screenID, CancellationToken token) const {
    if (windows.size() == 1) {
        QCoro::Task<RuleActionExecutionResult> single =
            performOperation(operation, windows.first(), screenID, token);
        co_return co_await single;
    }
    V::Array returned;
    bool called = false;
    int failures = 0;
    std::optional<RuleLoggerDetails> firstFailure;
    const auto returnedOf = [](const RuleLoggerDetails& details) {
        const auto found = details.find(QStringLiteral("apiReturned"));
        return found == details.end() ? V::string(QStringLiteral("not_called")) : found->second;
    };
    for (const ApplicationWindowSnapshot& window : std::as_const(windows)) {
        try {
            QCoro::Task<RuleActionExecutionResult> one = performOperation(operation, window, screenID, token);
            const RuleActionExecutionResult result = co_await one;
            returned.push_back(returnedOf(result.logDetails));
            const auto flag = result.logDetails.find(QStringLiteral("apiCalled"));
            if (flag != result.logDetails.end() && flag->second.asBoolean() != nullptr) {
                called = called || *flag->second.asBoolean();
            }
        } catch (const CancellationError&) {
            // Stop means stop: no later window is touched.
            throw;
        } catch (const RuleWindowActionError& error) {
            ++failures;
            const RuleLoggerDetails& details = error.loggedDetails();
            if (!firstFailure) {
                firstFailure = details;
            }
            returned.push_back(returnedOf(details));
            if (!details.empty() && details.contains(QStringLiteral("apiReturned"))) {
                called = true;
            }
        } catch (const std::exception&) {
            ++failures;
            returned.push_back(V::string(QStringLiteral("error")));
        }
    }
    if (failures > 0) {
        RuleLoggerDetails details = firstFailure.value_or(RuleLoggerDetails{});
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(called));
        details.insert_or_assign(QStringLiteral("apiReturned"), V::array(std::move(returned)));
        throw RuleWindowActionError::operationFailedWithDetails(std::move(details));
    }
    RuleActionExecutionResult result = confirmedResult(QStringLiteral("all windows (%1)").arg(windows.size()),
                                                       V::array(std::move(returned)));
    result.logDetails.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(called));
    co_return result;
}

QCoro::Task<RuleActionExecutionResult>
RuleWindowActionSupport::performOperation(RuleWindowActionOperation operation,
                                          ApplicationWindowSnapshot window, std::optional<QString> screenID,
                                          CancellationToken token) const {
    // A stop that came between two windows reaches no further window.
    token.throwIfCancelled();
    const std::optional<RunningApplication> application =
        runningApplication(m_workspace, window.processIdentifier);
    const bool own = window.processIdentifier == QCoreApplication::applicationPid();
    if (!application && !(own && operation == RuleWindowActionOperation::activate)) {
        throw RuleWindowActionError::targetUnavailable(QStringLiteral("window_not_found"),
                                                       windowActionNotCalled());
    }
    if (own && operation == RuleWindowActionOperation::activate) {
        QCoro::Task<RuleActionExecutionResult> activating = activateOwnWindow(window, token);
        co_return co_await activating;
    }
    std::optional<DesktopWindow> element =
        accessibilityTrusted()
            ? windowElementMatchingIdentifier(window.processIdentifier, window.windowIdentifier)
            : std::nullopt;
    if (!element && accessibilityTrusted()) {
        element = windowMatchingFrame(window.processIdentifier, window.frame);
    }
    if (!element) {
        throw RuleWindowActionError::targetUnavailable(QStringLiteral("window_not_found"),
                                                       windowActionNotCalled());
    }
    switch (operation) {
    case RuleWindowActionOperation::activate: {
        QCoro::Task<RuleActionExecutionResult> step = activate(*application, window, *element, token);
        co_return co_await step;
    }
    case RuleWindowActionOperation::toggleMinimize: {
        QCoro::Task<RuleActionExecutionResult> step = toggleMinimize(*element, token);
        co_return co_await step;
    }
    case RuleWindowActionOperation::setFullScreen: {
        QCoro::Task<RuleActionExecutionResult> step = toggleFullScreen(*element, token);
        co_return co_await step;
    }
    case RuleWindowActionOperation::moveToScreen: {
        QCoro::Task<RuleActionExecutionResult> step = moveToScreen(window, *element, screenID, token);
        co_return co_await step;
    }
    case RuleWindowActionOperation::close:
        break;
    }
    QCoro::Task<RuleActionExecutionResult> step = close(*element, token);
    co_return co_await step;
}

RuleWindowActionError windowVerificationTimedOutError(const QString& verification,
                                                      std::optional<RuleLoggerLoggedValue> apiReturned) {
    return RuleWindowActionError::operationFailedWithDetails({
        {QStringLiteral("reason"), V::string(QStringLiteral("window_state_verification_timed_out"))},
        {QStringLiteral("apiCalled"), V::boolean(apiReturned.has_value())},
        {QStringLiteral("verification"), V::object({{QStringLiteral("state"), V::string(verification)},
                                                    {QStringLiteral("confirmed"), V::boolean(false)}})},
        {QStringLiteral("apiReturned"), apiReturned.value_or(V::string(QStringLiteral("not_called")))},
    });
}

} // namespace mivo
