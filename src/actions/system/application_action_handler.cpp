#include "actions/system/application_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/common_variables/application_window_snapshot.h"
#include "engine/records/rule_logger_error_info.h"
#include "platform/clock.h"
#include "shared/rule_workspace_open_waiter.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <source_location>

namespace mivo {

namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Error = RuleApplicationActionError;
using Operation = RuleApplicationActionOperation;

constexpr auto kLaunchInterval = 50ms;
constexpr int kLaunchSleeps = 100;
constexpr auto kTerminateInterval = 50ms;
constexpr int kTerminateSleeps = 100;
constexpr auto kVisibilityInterval = 20ms;
constexpr int kVisibilitySleeps = 50;

QString codeOf(Error::Case kind) {
    switch (kind) {
    case Error::Case::applicationNotFound:
        return QStringLiteral("application_not_found");
    case Error::Case::activationFailed:
        return QStringLiteral("application_activation_failed");
    case Error::Case::operationFailed:
        break;
    }
    return QStringLiteral("application_operation_failed");
}

QString booleanText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

void setNotCalled(RuleLoggerDetails& details) {
    details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(false));
    details.insert_or_assign(QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called")));
}

RuleActionExecutionResult succeeded(RuleLoggerDetails details, const QString& code) {
    return {{}, std::move(details), RuleActionOutcome::succeeded(RuleLoggerReason{code, {}})};
}

void setVerification(RuleLoggerDetails& details, const QString& member, const QString& line, bool value) {
    details.insert_or_assign(QStringLiteral("verification"), V::object({{member, V::boolean(value)}}));
    appendAPILogLine(QStringLiteral("verification.") + line, booleanText(value), details);
}

} // namespace

RuleApplicationActionError::RuleApplicationActionError(Case kind, const RuleLoggerDetails& details)
    : RuleCodedError(codeOf(kind), codeOf(kind), ruleLoggerDetailsToJson(details))
    , m_kind(kind)
    , m_details(details) {}

ApplicationActionHandler::ApplicationActionHandler(QString componentKey,
                                                   RuleApplicationActionOperation operation,
                                                   Workspace& workspace, Clock& clock)
    : m_componentKey(std::move(componentKey))
    , m_operation(operation)
    , m_workspace(workspace)
    , m_clock(clock)
    , m_applications(workspace, clock) {}

QString ApplicationActionHandler::rawValue(RuleApplicationActionOperation operation) {
    switch (operation) {
    case Operation::launch:
        return QStringLiteral("launch");
    case Operation::activate:
        return QStringLiteral("activate");
    case Operation::quit:
        return QStringLiteral("quit");
    case Operation::hide:
        return QStringLiteral("hide");
    case Operation::unhide:
        return QStringLiteral("unhide");
    case Operation::toggleVisibility:
        break;
    }
    return QStringLiteral("toggleVisibility");
}

QCoro::Task<RuleActionExecutionResult> ApplicationActionHandler::execute(RuleActionContext context) const {
    const RuleComponentValue* value = context.configuration.value(QStringLiteral("application"));
    const RuleApplicationReference* reference = value != nullptr ? value->asApplication() : nullptr;
    if (reference == nullptr || !reference->isSpecified()) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(),
                                                                 QStringLiteral("application"));
    }
    QCoro::Task<RuleActionExecutionResult> running = execute(m_operation, *reference, context.cancellation);
    co_return co_await running;
}

QCoro::Task<bool> ApplicationActionHandler::waitUntil(Clock::Duration interval, int sleeps,
                                                      std::function<bool()> condition,
                                                      CancellationToken token) const {
    if (condition()) {
        co_return true;
    }
    for (int slept = 0; slept < sleeps; ++slept) {
        QCoro::Task<void> pause = m_clock.sleep(interval, token);
        co_await pause;
        if (condition()) {
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<RuleActionExecutionResult>
ApplicationActionHandler::execute(RuleApplicationActionOperation operation,
                                  RuleApplicationReference reference, CancellationToken token) const {
    token.throwIfCancelled();
    const QList<RunningApplication> matches = m_applications.runningApplicationsMatching(reference);
    RuleLoggerDetails details =
        RuleApplicationRuntimeSupport::logDetails(reference.name, reference.bundleIdentifier);
    details.insert_or_assign(QStringLiteral("operation"), V::string(rawValue(operation)));
    details.insert_or_assign(QStringLiteral("runningMatchCount"), V::integer(matches.size()));

    if (operation == Operation::launch) {
        QCoro::Task<RuleActionExecutionResult> launching =
            launch(std::move(reference), std::move(details), !matches.isEmpty(), token);
        co_return co_await launching;
    }
    if (matches.isEmpty()) {
        setNotCalled(details);
        co_return succeeded(std::move(details), QStringLiteral("application_not_running"));
    }
    switch (operation) {
    case Operation::launch:
        break;
    case Operation::activate: {
        const RunningApplication target = *m_applications.frontmostRunningApplication(matches);
        QCoro::Task<RuleApplicationActivationResult> activating =
            m_applications.activateApplication(target, token);
        const RuleApplicationActivationResult activation = co_await activating;
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
        details.insert_or_assign(QStringLiteral("apiReturned"), V::array(activation.apiReturned));
        details.insert_or_assign(QStringLiteral("verification"),
                                 V::object({{QStringLiteral("isActive"), V::boolean(activation.isActive)}}));
        if (!activation.apiLog.isEmpty()) {
            const auto log = details.find(QStringLiteral("apiLog"));
            const QString* before = log != details.end() ? log->second.asString() : nullptr;
            details.insert_or_assign(
                QStringLiteral("apiLog"),
                V::string(before != nullptr ? *before + u'\n' + activation.apiLog : activation.apiLog));
        }
        appendAPILogLine(QStringLiteral("verification.isActive"), booleanText(activation.isActive), details);
        if (!activation.succeeded) {
            throw Error(Error::Case::activationFailed, details);
        }
        co_return succeeded(std::move(details), QStringLiteral("action_completed"));
    }
    case Operation::quit: {
        V::Array returned;
        bool allAccepted = true;
        for (const RunningApplication& application : matches) {
            const bool accepted =
                m_workspace.request(ApplicationRequest::terminate, application.processIdentifier);
            allAccepted = allAccepted && accepted;
            returned.push_back(
                V::object({{QStringLiteral("processIdentifier"), V::integer(application.processIdentifier)},
                           {QStringLiteral("returned"), V::boolean(accepted)}}));
            appendAPILogLine(
                m_workspace.callName(ApplicationRequest::terminate, application.processIdentifier),
                booleanText(accepted), details);
        }
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
        details.insert_or_assign(QStringLiteral("apiReturned"), V::array(std::move(returned)));
        if (!allAccepted) {
            throw Error(Error::Case::operationFailed, details);
        }
        QCoro::Task<bool> waiting = waitUntil(
            kTerminateInterval, kTerminateSleeps,
            [&] {
                return std::all_of(matches.begin(), matches.end(),
                                   [&](const RunningApplication& application) {
                                       return m_workspace.isTerminated(application.processIdentifier);
                                   });
            },
            token);
        const bool terminated = co_await waiting;
        setVerification(details, QStringLiteral("isTerminated"), QStringLiteral("isTerminated"), terminated);
        if (!terminated) {
            throw Error(Error::Case::operationFailed, details);
        }
        co_return succeeded(std::move(details), QStringLiteral("action_completed"));
    }
    case Operation::hide:
    case Operation::unhide: {
        const bool hide = operation == Operation::hide;
        QList<RunningApplication> targets;
        for (const RunningApplication& application : matches) {
            if (m_workspace.isHidden(application.processIdentifier) != hide) {
                targets.append(application);
            }
        }
        if (targets.isEmpty()) {
            setNotCalled(details);
            co_return succeeded(std::move(details), hide ? QStringLiteral("application_already_hidden")
                                                         : QStringLiteral("application_already_visible"));
        }
        const ApplicationRequest request = hide ? ApplicationRequest::hide : ApplicationRequest::unhide;
        V::Array returned;
        for (const RunningApplication& application : std::as_const(targets)) {
            // What the request answers does not decide: the state that follows does.
            const bool accepted = m_workspace.request(request, application.processIdentifier);
            returned.push_back(
                V::object({{QStringLiteral("processIdentifier"), V::integer(application.processIdentifier)},
                           {QStringLiteral("returned"), V::boolean(accepted)}}));
            appendAPILogLine(m_workspace.callName(request, application.processIdentifier),
                             booleanText(accepted), details);
        }
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
        details.insert_or_assign(QStringLiteral("apiReturned"), V::array(std::move(returned)));
        QCoro::Task<bool> waiting = waitUntil(
            kVisibilityInterval, kVisibilitySleeps,
            [&] {
                return std::all_of(targets.begin(), targets.end(),
                                   [&](const RunningApplication& application) {
                                       return m_workspace.isHidden(application.processIdentifier) == hide;
                                   });
            },
            token);
        const bool done = co_await waiting;
        setVerification(details, hide ? QStringLiteral("isHidden") : QStringLiteral("isVisible"),
                        hide ? QStringLiteral("isHidden") : QStringLiteral("isVisible"), done);
        if (!done) {
            throw Error(Error::Case::operationFailed, details);
        }
        co_return succeeded(std::move(details), QStringLiteral("action_completed"));
    }
    case Operation::toggleVisibility: {
        const bool anyVisible =
            std::any_of(matches.begin(), matches.end(), [&](const RunningApplication& application) {
                return !m_workspace.isHidden(application.processIdentifier);
            });
        const Operation decision = anyVisible ? Operation::hide : Operation::unhide;
        QCoro::Task<RuleActionExecutionResult> deciding = execute(decision, std::move(reference), token);
        RuleActionExecutionResult result = co_await deciding;
        result.logDetails.insert_or_assign(QStringLiteral("operation"),
                                           V::string(rawValue(Operation::toggleVisibility)));
        result.logDetails.insert_or_assign(QStringLiteral("toggleDecision"), V::string(rawValue(decision)));
        co_return result;
    }
    }
    co_return succeeded(std::move(details), QStringLiteral("action_completed"));
}

QCoro::Task<RuleActionExecutionResult> ApplicationActionHandler::launch(RuleApplicationReference reference,
                                                                        RuleLoggerDetails details,
                                                                        bool running,
                                                                        CancellationToken token) const {
    if (running) {
        setNotCalled(details);
        co_return succeeded(std::move(details), QStringLiteral("application_already_running"));
    }
    const std::optional<QString> location = m_applications.applicationURL(reference);
    if (!location) {
        setNotCalled(details);
        throw Error(Error::Case::applicationNotFound, details);
    }
    details.insert_or_assign(QStringLiteral("applicationURL"), V::string(*location));
    const QString openAPI = m_workspace.openCallName() + u'(' + QFileInfo(*location).fileName() + u')';
    const std::source_location origin = std::source_location::current();
    const QString path = *location;
    RuleWorkspaceOpenWaiter::Request open = [this, path](WorkspaceOpenCompletion completion) {
        m_workspace.openApplication(path, std::move(completion));
    };
    QCoro::Task<RuleWorkspaceOpenResult> opening =
        RuleWorkspaceOpenWaiter::wait(std::move(open), m_clock, token);
    const RuleWorkspaceOpenResult opened = co_await opening;
    if (opened.error) {
        details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
        details.insert_or_assign(QStringLiteral("apiReturned"),
                                 RuleLoggerErrorInfo::make(*opened.error, origin).logDetails());
        appendAPILogLine(openAPI, QStringLiteral("error: ") + opened.error->message(), details);
        throw Error(Error::Case::operationFailed, details);
    }
    if (!opened.application) {
        throw Error(Error::Case::operationFailed,
                    {{QStringLiteral("apiCalled"), V::boolean(true)},
                     {QStringLiteral("apiReturned"), V::string(QStringLiteral("no_application_returned"))}});
    }
    const qint64 processIdentifier = opened.application->processID;
    details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
    details.insert_or_assign(
        QStringLiteral("apiReturned"),
        V::object({{QStringLiteral("api"), V::string(m_workspace.openCallName())},
                   {QStringLiteral("returnedApplication"), V::boolean(true)},
                   {QStringLiteral("processIdentifier"), V::integer(processIdentifier)}}));
    appendAPILogLine(openAPI, QStringLiteral("pid=%1").arg(processIdentifier), details);
    QCoro::Task<bool> waiting = waitUntil(
        kLaunchInterval, kLaunchSleeps,
        [&] {
            return runningApplication(m_workspace, processIdentifier).has_value() &&
                   !m_workspace.isTerminated(processIdentifier);
        },
        token);
    const bool launched = co_await waiting;
    setVerification(details, QStringLiteral("isRunning"), QStringLiteral("isFinishedLaunching"), launched);
    if (!launched) {
        throw Error(Error::Case::operationFailed, details);
    }
    co_return succeeded(std::move(details), QStringLiteral("action_completed"));
}

} // namespace mivo
