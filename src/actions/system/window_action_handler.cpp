#include "actions/system/window_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"

namespace mivo {

WindowActionHandler::WindowActionHandler(QString componentKey, RuleWindowActionOperation operation,
                                         std::shared_ptr<const RuleWindowActionSupport> support)
    : m_componentKey(std::move(componentKey))
    , m_operation(operation)
    , m_support(std::move(support)) {}

QCoro::Task<RuleActionExecutionResult> WindowActionHandler::execute(RuleActionContext context) const {
    WindowActionRuntimeConfiguration configuration;
    try {
        configuration = WindowActionRuntimeConfiguration::fromConfiguration(context.configuration.values);
    } catch (const WindowActionRuntimeConfigurationError&) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("window"));
    }
    WindowActionRuntimeConfiguration::validate(m_operation, configuration);
    // Full screen is a state of one window: an application's target means its last used window.
    if (m_operation == RuleWindowActionOperation::setFullScreen &&
        configuration.target.source == RuleWindowTargetSource::application) {
        configuration.target.scope = RuleWindowTargetScope::lastUsed;
    }
    QCoro::Task<RuleActionExecutionResult> performing =
        m_support->perform(m_operation, std::move(configuration), std::move(context));
    co_return co_await performing;
}

} // namespace mivo
