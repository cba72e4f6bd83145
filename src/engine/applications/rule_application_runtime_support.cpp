#include "engine/applications/rule_application_runtime_support.h"

#include "engine/records/rule_logger_error_info.h"
#include "platform/clock.h"
#include "shared/rule_workspace_open_waiter.h"

#include <QCoreApplication>
#include <chrono>
#include <source_location>

namespace mivo {

namespace {

using namespace std::chrono_literals;
using Value = RuleLoggerLoggedValue;

constexpr int kActiveChecks = 50;
constexpr auto kActiveCheckPause = 20ms;

bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

/// Equal texts, or texts that differ only in how their characters are composed.
bool sameText(const QString& left, const QString& right) {
    return left == right ||
           left.normalized(QString::NormalizationForm_D) == right.normalized(QString::NormalizationForm_D);
}

bool matchesField(const std::optional<QString>& field, const QString& wanted) {
    return field && sameText(*field, wanted);
}

/// The log's record of the calls of one activation.
struct CallLog {
    RuleLoggerLoggedValue::Array entries;
    QStringList lines;

    void add(Value::Object entry, const QString& api, const QString& line) {
        entry.emplace(QStringLiteral("api"), Value::string(api));
        entries.push_back(Value::object(std::move(entry)));
        RuleApplicationRuntimeSupport::appendApplicationAPILogLine(api, line, lines);
    }

    /// Records a request unless the desktop made none.
    void addReply(const QString& api, ActivationReply reply) {
        switch (reply) {
        case ActivationReply::notMade:
            return;
        case ActivationReply::returnedNothing:
            add({{QStringLiteral("returned"), Value::string(QStringLiteral("void"))}}, api,
                QStringLiteral("void"));
            return;
        case ActivationReply::accepted:
        case ActivationReply::refused: {
            const bool returned = reply == ActivationReply::accepted;
            add({{QStringLiteral("returned"), Value::boolean(returned)}}, api,
                returned ? QStringLiteral("true") : QStringLiteral("false"));
            return;
        }
        }
    }

    RuleApplicationActivationResult result(bool active) const {
        return {active, entries, lines.join(u'\n'), active};
    }
};

/// A request counts as made when the desktop sent it and did not refuse it.
bool wasRequested(ActivationReply reply) {
    return reply == ActivationReply::accepted || reply == ActivationReply::returnedNothing;
}

ActivationReply request(Workspace& workspace, CallLog& log, ActivationStep step, qint64 processIdentifier) {
    const ActivationReply reply = workspace.requestActivation(step, processIdentifier);
    log.addReply(workspace.callName(step), reply);
    return reply;
}

QString openSummary(const RuleWorkspaceOpenResult& opened) {
    QString summary = opened.application ? QStringLiteral("pid=%1").arg(opened.application->processID)
                                         : QStringLiteral("nil");
    if (opened.error) {
        summary += (opened.application ? QStringLiteral(" +error:") : QStringLiteral(" error:")) +
                   opened.error->message();
    }
    return summary;
}

QCoro::Task<bool> waitUntilActive(Workspace& workspace, Clock& clock, qint64 processIdentifier,
                                  CancellationToken token) {
    for (int check = 0; check < kActiveChecks; ++check) {
        token.throwIfCancelled();
        if (workspace.isActive(processIdentifier)) {
            co_return true;
        }
        QCoro::Task<void> pause = clock.sleep(kActiveCheckPause, token);
        co_await pause;
    }
    co_return workspace.isActive(processIdentifier);
}

QCoro::Task<std::optional<RuleWorkspaceActivation>>
reopen(Workspace& workspace, Clock& clock, RunningApplication target, CancellationToken token) {
    if (!hasText(target.bundlePath)) {
        co_return std::nullopt;
    }
    const std::source_location location = std::source_location::current();
    const QString path = *target.bundlePath;
    RuleWorkspaceOpenWaiter::Request open = [&workspace, path](WorkspaceOpenCompletion completion) {
        workspace.openApplication(path, std::move(completion));
    };
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<RuleWorkspaceOpenResult> opening =
        RuleWorkspaceOpenWaiter::wait(std::move(open), clock, token);
    const RuleWorkspaceOpenResult opened = co_await opening;
    CallLog log;
    log.add(
        {{QStringLiteral("returnedApplication"), Value::boolean(opened.application.has_value())},
         {QStringLiteral("error"),
          opened.error ? RuleLoggerErrorInfo::make(*opened.error, location).logDetails() : Value::null()}},
        workspace.openCallName(), openSummary(opened));
    const qint64 processIdentifier =
        opened.application ? opened.application->processID : target.processIdentifier;
    request(workspace, log, ActivationStep::activateAfterOpen, processIdentifier);
    co_return RuleWorkspaceActivation{processIdentifier, std::move(log.entries), std::move(log.lines)};
}

QCoro::Task<RuleApplicationActivationResult> activate(Workspace& workspace, Clock& clock,
                                                      RunningApplication target, CancellationToken token) {
    token.throwIfCancelled();
    CallLog log;
    bool requested = false;
    const qint64 processIdentifier = target.processIdentifier;
    if (processIdentifier == QCoreApplication::applicationPid()) {
        requested = wasRequested(request(workspace, log, ActivationStep::activateSelf, processIdentifier));
    } else {
        request(workspace, log, ActivationStep::yieldActivation, processIdentifier);
        requested =
            request(workspace, log, ActivationStep::activate, processIdentifier) == ActivationReply::accepted;
        if (!requested) {
            requested =
                wasRequested(request(workspace, log, ActivationStep::activateWithOptions, processIdentifier));
        }
    }
    if (workspace.isActive(processIdentifier)) {
        co_return log.result(true);
    }
    if (requested) {
        QCoro::Task<bool> waiting = waitUntilActive(workspace, clock, processIdentifier, token);
        if (co_await waiting) {
            co_return log.result(true);
        }
    }
    QCoro::Task<std::optional<RuleWorkspaceActivation>> reopening = reopen(workspace, clock, target, token);
    const std::optional<RuleWorkspaceActivation> reopened = co_await reopening;
    if (!reopened) {
        const QString api = workspace.openCallName();
        log.add({{QStringLiteral("returned"), Value::string(QStringLiteral("not_called"))},
                 {QStringLiteral("reason"), Value::string(QStringLiteral("bundle_url_unavailable"))}},
                api, QStringLiteral("not_called: bundle_url_unavailable"));
        co_return log.result(false);
    }
    log.entries.insert(log.entries.end(), reopened->entries.begin(), reopened->entries.end());
    log.lines += reopened->lines;
    QCoro::Task<bool> waiting = waitUntilActive(workspace, clock, reopened->processIdentifier, token);
    const bool active = co_await waiting;
    co_return log.result(active);
}

} // namespace

std::optional<QString>
RuleApplicationRuntimeSupport::applicationURL(const RuleApplicationReference& reference) const {
    if (hasText(reference.path)) {
        return *reference.path;
    }
    if (hasText(reference.bundleIdentifier)) {
        return m_workspace.applicationPath(*reference.bundleIdentifier);
    }
    return std::nullopt;
}

bool RuleApplicationRuntimeSupport::matchesRunningApplication(const RuleApplicationReference& reference,
                                                              const RunningApplication& application) {
    if (hasText(reference.bundleIdentifier)) {
        return matchesField(application.bundleIdentifier, *reference.bundleIdentifier);
    }
    if (hasText(reference.path)) {
        return matchesField(application.bundlePath, *reference.path);
    }
    if (hasText(reference.name)) {
        return matchesField(application.localizedName, *reference.name);
    }
    return false;
}

QList<RunningApplication>
RuleApplicationRuntimeSupport::runningApplicationsMatching(const RuleApplicationReference& reference) const {
    QList<RunningApplication> matching;
    for (const RunningApplication& application : m_workspace.runningApplications()) {
        // The list follows the window system's notices, which reach us after a process has
        // ended: one that has ended runs no more, whatever the list still says.
        if (matchesRunningApplication(reference, application) &&
            !(application.processIdentifier > 0 && m_workspace.isTerminated(application.processIdentifier))) {
            matching.append(application);
        }
    }
    return matching;
}

std::optional<RunningApplication> RuleApplicationRuntimeSupport::frontmostRunningApplication(
    const QList<RunningApplication>& applications) const {
    if (applications.isEmpty()) {
        return std::nullopt;
    }
    if (const std::optional<qint64> frontmost = m_workspace.frontmostProcessIdentifier()) {
        for (const RunningApplication& application : applications) {
            if (application.processIdentifier == *frontmost) {
                return application;
            }
        }
    }
    const bool anyRegular =
        std::any_of(applications.begin(), applications.end(), [](const RunningApplication& a) {
            return a.activationPolicy == ApplicationActivationPolicy::regular;
        });
    const RunningApplication* chosen = nullptr;
    for (const RunningApplication& application : applications) {
        if (anyRegular && application.activationPolicy != ApplicationActivationPolicy::regular) {
            continue;
        }
        // Process identifiers compare as the signed 32-bit numbers the system gives them.
        if (!chosen || static_cast<qint32>(application.processIdentifier) <
                           static_cast<qint32>(chosen->processIdentifier)) {
            chosen = &application;
        }
    }
    return *chosen;
}

RuleLoggerDetails RuleApplicationRuntimeSupport::logDetails(const std::optional<QString>& name,
                                                            const std::optional<QString>& bundleIdentifier) {
    return {
        {QStringLiteral("application"),
         Value::object({{QStringLiteral("name"), Value::string(name.value_or(QString()))},
                        {QStringLiteral("bundleID"), Value::string(bundleIdentifier.value_or(QString()))}})}};
}

QCoro::Task<RuleApplicationActivationResult>
RuleApplicationRuntimeSupport::activateApplication(RunningApplication target, CancellationToken token) const {
    return activate(m_workspace, m_clock, std::move(target), std::move(token));
}

QCoro::Task<bool> RuleApplicationRuntimeSupport::waitUntilApplicationActive(qint64 processIdentifier,
                                                                            CancellationToken token) const {
    return waitUntilActive(m_workspace, m_clock, processIdentifier, std::move(token));
}

QCoro::Task<std::optional<RuleWorkspaceActivation>>
RuleApplicationRuntimeSupport::activateWithWorkspace(RunningApplication target,
                                                     CancellationToken token) const {
    return reopen(m_workspace, m_clock, std::move(target), std::move(token));
}

void RuleApplicationRuntimeSupport::appendApplicationAPILogLine(const QString& api, const QString& line,
                                                                QStringList& lines) {
    lines.append(api + QStringLiteral(": ") + line);
}

} // namespace mivo
