#pragma once

#include "engine/actions/rule_action_output_store.h"
#include "engine/actions/rule_action_permissions.h"
#include "engine/actions/rule_common_variable_resolver.h"
#include "engine/configuration/rule_typed_configuration.h"
#include "engine/records/rule_logger_error_info.h"
#include "engine/records/rule_logger_logged_value.h"
#include "engine/records/rule_logger_reason.h"
#include "engine/status/rule_execution_activity_phase.h"
#include "engine/triggers/rule_trigger_event.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/document/automation_rule.h"
#include "platform/cancellation_token.h"

#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Which action instance is running; handlers find it inside the context's rule by `id`.
struct RuleActionRuntime {
    QUuid id;
    friend bool operator==(const RuleActionRuntime&, const RuleActionRuntime&) = default;
};

/// How an action step ended, always with a reason.
class RuleActionOutcome final {
public:
    enum class Case { succeeded, failed, stopped, cancelled };
    /// What a failure ends: nothing (the run goes on), the branch holding the action, or the run.
    enum class FailureContinuation { continueExecution, stopFlow, stopExecution };
    /// How much of the run a stopping action ends.
    enum class StopScope { action, flow, execution };

    static RuleActionOutcome succeeded(RuleLoggerReason reason);
    static RuleActionOutcome failed(RuleLoggerReason reason, std::optional<RuleLoggerErrorInfo> error,
                                    FailureContinuation continuation);
    static RuleActionOutcome stopped(RuleLoggerReason reason, StopScope scope);
    static RuleActionOutcome cancelled(RuleLoggerReason reason);

    Case outcomeCase() const noexcept { return m_case; }
    const RuleLoggerReason& reason() const noexcept { return m_reason; }
    /// For `failed` only.
    const std::optional<RuleLoggerErrorInfo>& error() const noexcept { return m_error; }
    std::optional<FailureContinuation> continuation() const noexcept { return m_continuation; }
    /// For `stopped` only.
    std::optional<StopScope> scope() const noexcept { return m_scope; }

    friend bool operator==(const RuleActionOutcome&, const RuleActionOutcome&) = default;

private:
    RuleActionOutcome(Case outcomeCase, RuleLoggerReason reason);

    Case m_case;
    RuleLoggerReason m_reason;
    std::optional<RuleLoggerErrorInfo> m_error;
    std::optional<FailureContinuation> m_continuation;
    std::optional<StopScope> m_scope;
};

/// What a handler returns: its outputs (full variable keys its definition declares), what it
/// did for the step's log entry, and how it ended.
struct RuleActionExecutionResult {
    RuleComponentValue::Dictionary outputs;
    RuleLoggerDetails logDetails;
    RuleActionOutcome outcome;
};

/// Everything one execution of an action sees. A value; copies may go into child tasks.
struct RuleActionContext {
    /// The whole rule as it was when the run started.
    AutomationRule rule{};
    RuleActionRuntime action{};
    /// The instance's values completed with defaults and checked.
    RuleTypedConfiguration configuration{};
    /// The event that started the run.
    RuleTriggerEvent event{};
    std::optional<QUuid> executionID{};
    RuleCommonVariableResolver commonVariableResolver{};
    /// The run's outputs so far; without it, variables produced by actions have no value.
    std::shared_ptr<RuleActionOutputStore> actionOutputs{};
    /// Tells the engine which long phase the handler is in.
    std::function<QCoro::Task<void>(RuleExecutionActivityPhase)> reportActivity{};
    /// The built-in components, for variable scopes and trigger keys.
    RuleComponentCatalog catalog;
    RuleActionPermissions permissions{};
    /// Fires when the run is cancelled; every wait of the handler races it.
    CancellationToken cancellation{};
    /// The wall clock's now, for variables whose value depends on the moment.
    std::function<QDateTime()> now{};
};

/// The code behind one action component. The registry holds one handler per component key.
class RuleActionHandler {
public:
    virtual ~RuleActionHandler() = default;
    /// The component the handler serves ("action.control.delay").
    virtual RuleComponentKey componentKey() const = 0;
    /// Runs the action. A failure is either returned as `failed` or thrown as a RuleCodedError.
    virtual QCoro::Task<RuleActionExecutionResult> execute(RuleActionContext context) const = 0;
};

} // namespace mivo
