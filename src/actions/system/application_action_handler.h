#pragma once

#include "engine/actions/rule_action_handler.h"
#include "engine/applications/rule_application_runtime_support.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"

#include <functional>

namespace mivo {

class Clock;
class Workspace;

/// What the application actions do to the configured application.
enum class RuleApplicationActionOperation { launch, activate, quit, hide, unhide, toggleVisibility };

/// Why an application action failed; the details are the run's log details as they stood. The
/// sentence of every case is its code.
class RuleApplicationActionError final : public RuleCodedError {
public:
    enum class Case { applicationNotFound, activationFailed, operationFailed };

    RuleApplicationActionError(Case kind, const RuleLoggerDetails& details);
    Case kind() const noexcept { return m_kind; }
    const RuleLoggerDetails& loggedDetails() const noexcept { return m_details; }

private:
    Case m_kind;
    RuleLoggerDetails m_details;
};

/// The application actions: launch, bring to the front, quit, hide, show and toggle between
/// hidden and shown. Finds the running instances of the configured application, asks the
/// workspace for the effect and confirms it by watching the instances on the clock: launching
/// and quitting for up to 5 s, hiding and showing for up to 1 s. Quitting asks the application
/// to close its windows; it is never forced. Main thread; the services must outlive it.
class ApplicationActionHandler final : public RuleActionHandler {
public:
    ApplicationActionHandler(QString componentKey, RuleApplicationActionOperation operation,
                             Workspace& workspace, Clock& clock);

    RuleComponentKey componentKey() const override { return RuleComponentKey(m_componentKey); }
    QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const override;
    /// Performs `operation` on the application of `reference`.
    QCoro::Task<RuleActionExecutionResult> execute(RuleApplicationActionOperation operation,
                                                   RuleApplicationReference reference,
                                                   CancellationToken token) const;

    /// The raw value logged under "operation".
    static QString rawValue(RuleApplicationActionOperation operation);

private:
    QCoro::Task<RuleActionExecutionResult> launch(RuleApplicationReference reference,
                                                  RuleLoggerDetails details, bool running,
                                                  CancellationToken token) const;
    QCoro::Task<bool> waitUntil(Clock::Duration interval, int sleeps, std::function<bool()> condition,
                                CancellationToken token) const;

    QString m_componentKey;
    RuleApplicationActionOperation m_operation;
    Workspace& m_workspace;
    Clock& m_clock;
    RuleApplicationRuntimeSupport m_applications;
};

} // namespace mivo
