#pragma once

#include "engine/actions/rule_action_registry.h"
#include "engine/triggers/rule_trigger_provider.h"

#include <QList>
#include <memory>
#include <vector>

namespace mivo {

class ErrorReporter;
class RuleConditionBranchEvaluator;
class RuleControlCenter;
class RuleExecutionConfirmationPresenter;
class RuleExecutionNotificationCoordinator;
class RuleExecutionStatusUpdateQueue;
class RuleExecutor;
class RuleLogger;
class RuleRuntime;
class RuleTriggerRegistry;
class SystemPermissions;
struct Platform;

/// The rule engine of the application, wired once: the trigger registry over the providers,
/// the condition handler with its queries, the evaluator, the executor over the action
/// handlers and the runtime that drives them. Owns what it builds; everything it was given
/// must outlive it. Main thread.
class RuleEngine final {
public:
    /// What the composition owns and hands in.
    struct Inputs {
        const Platform& platform;
        /// Every action handler that exists; a key without one fails when it is run.
        QList<RuleActionRegistry::Handler> actionHandlers;
        /// Every trigger provider that exists; a rule on a key without one does not arm.
        std::vector<std::shared_ptr<RuleTriggerProvider>> triggerProviders;
        RuleComponentCatalog catalog;
        SystemPermissions& permissions;
        RuleControlCenter& controlCenter;
        RuleLogger& logger;
        RuleExecutionStatusUpdateQueue& statusQueue;
        RuleExecutionNotificationCoordinator& confirmations;
        RuleExecutionConfirmationPresenter& presenter;
        /// Takes the runtime's reports of failed trigger subscriptions.
        const ErrorReporter& errors;
    };

    explicit RuleEngine(Inputs inputs);
    ~RuleEngine();
    RuleEngine(const RuleEngine&) = delete;
    RuleEngine& operator=(const RuleEngine&) = delete;

    RuleRuntime& runtime() { return *m_runtime; }
    RuleTriggerRegistry& triggerRegistry() { return *m_triggerRegistry; }
    const RuleExecutor& executor() const { return *m_executor; }

private:
    RuleControlCenter& m_controlCenter;
    std::unique_ptr<RuleTriggerRegistry> m_triggerRegistry;
    std::unique_ptr<RuleConditionBranchEvaluator> m_evaluator;
    std::unique_ptr<RuleExecutor> m_executor;
    std::shared_ptr<RuleRuntime> m_runtime;
};

/// Builds the engine from the handler and provider lists and the composition's objects, and
/// attaches its runtime to the control centre.
std::unique_ptr<RuleEngine> makeRuleEngine(RuleEngine::Inputs inputs);

} // namespace mivo
