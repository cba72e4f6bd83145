#include "engine/runtime/rule_engine.h"

#include "engine/conditions/rule_running_applications_query.h"
#include "engine/conditions/rule_variable_condition_handler.h"
#include "engine/control/rule_control_center.h"
#include "engine/execution/rule_condition_branch_evaluator.h"
#include "engine/execution/rule_executor.h"
#include "engine/runtime/rule_runtime.h"
#include "engine/triggers/rule_trigger_registry.h"
#include "platform/platform.h"
#include "shared/system_permissions.h"

namespace mivo {

RuleEngine::RuleEngine(Inputs inputs)
    : m_controlCenter(inputs.controlCenter) {
    Clock& clock = *inputs.platform.clock;
    RuleSystemPermissionCache& cache = inputs.permissions.cache();

    RuleCommonVariableResolver resolver;
    resolver.catalog = inputs.catalog;

    auto conditionHandler = std::make_shared<const RuleVariableConditionHandler>(
        inputs.catalog, clock,
        [&cache](const RuleVariableConditionHandler::Requirements& requirements) {
            return cache.current(requirements);
        },
        RuleVariableConditionHandler::ConditionOnlyQueries{
            std::make_shared<const RuleRunningApplicationsQuery>(*inputs.platform.workspace)});
    const RuleConditionRegistry conditions{{conditionHandler}, resolver};

    m_triggerRegistry = std::make_unique<RuleTriggerRegistry>(
        std::move(inputs.triggerProviders), RuleTriggerRegistry::standardRetryDelays(), clock);
    m_evaluator = std::make_unique<RuleConditionBranchEvaluator>(conditions, clock);
    m_executor =
        std::make_unique<RuleExecutor>(RuleActionRegistry(inputs.actionHandlers, inputs.catalog, resolver,
                                                          RuleActionPermissions::of(inputs.permissions)),
                                       conditions, inputs.logger, clock);
    m_runtime = std::make_shared<RuleRuntime>(
        RuleRuntime::Dependencies{*m_triggerRegistry, *m_evaluator, *m_executor,
                                  RuleDraftValidator(inputs.catalog, firstUnsatisfiedPermission(cache)),
                                  inputs.logger, inputs.statusQueue, inputs.confirmations, inputs.presenter,
                                  clock, inputs.errors, [&cache]() { return cache.refreshAll(); },
                                  [&cache]() {
                                      return cache.signature();
                                  }});
    m_controlCenter.setRuntime(m_runtime.get());
}

RuleEngine::~RuleEngine() { m_controlCenter.setRuntime(nullptr); }

std::unique_ptr<RuleEngine> makeRuleEngine(RuleEngine::Inputs inputs) {
    return std::make_unique<RuleEngine>(std::move(inputs));
}

} // namespace mivo
