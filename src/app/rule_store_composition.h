#pragma once

#include "actions/feedback/action_feedback_views.h"
#include "engine/triggers/rule_trigger_provider.h"
#include "model/catalog/rule_component_catalog.h"

#include <functional>
#include <memory>
#include <vector>

namespace mivo {

class ArmedRulesRuntime;
struct ArmedRules;
class CommonVariableObservationCenter;
class ErrorReporter;
class RuleControlCenter;
class RuleEngine;
class RuleExecutionConfirmationPresenter;
class RuleExecutionNotificationCoordinator;
class RuleExecutionStatusStore;
class RuleExecutionStatusUpdateQueue;
class RuleLogger;
class RuleRepository;
class RuleRuntime;
class RuleShortcutCatalog;
class SpacesController;
class SystemWindowFocusOrder;
class WindowSwitcherWindowList;
class RuleStore;
class SystemPermissions;
struct Platform;

/// The one place where the rule engine and the rule store are put together: the rule-control
/// centre, the engine around it, the store's four coordinators with their timing constants and
/// the store, then the control centre tied to the store and the runtime (weakly: the store owns
/// the runtime's coordinator, the engine's control handlers the centre). Nothing is loaded
/// here; the store's initial load comes later.
///
/// Main thread. Everything given must outlive the composition.
class RuleStoreComposition final {
public:
    struct Inputs {
        const Platform& platform;
        RuleRepository& repository;
        const ErrorReporter& errors;
        RuleLogger& logger;
        RuleExecutionConfirmationPresenter& presenter;
        std::vector<std::shared_ptr<RuleTriggerProvider>> triggerProviders;
        /// Told once with the listening rules, when the initial load has armed them.
        std::function<void(ArmedRules)> armed;
        /// The toasts and content panels the actions show.
        ActionFeedbackViews actionViews = {};
        /// What the wait-until action observes; without it the action is not offered to runs.
        CommonVariableObservationCenter* commonVariableObservations = nullptr;
        /// The window switcher's list and the focus order (the switcher action).
        WindowSwitcherWindowList* switcherWindows = nullptr;
        SystemWindowFocusOrder* focusOrder = nullptr;
    };

    explicit RuleStoreComposition(Inputs inputs);
    ~RuleStoreComposition();
    RuleStoreComposition(const RuleStoreComposition&) = delete;
    RuleStoreComposition& operator=(const RuleStoreComposition&) = delete;

    RuleStore& store() { return *m_store; }
    RuleRuntime& runtime();
    RuleEngine& engine() { return *m_engine; }
    RuleControlCenter& controlCenter() { return *m_controlCenter; }
    RuleExecutionStatusStore& statusStore() { return *m_statusStore; }
    SystemPermissions& permissions() { return *m_permissions; }
    RuleShortcutCatalog& shortcuts() { return *m_shortcuts; }
    const RuleComponentCatalog& catalog() const { return m_catalog; }

private:
    std::unique_ptr<SystemPermissions> m_permissions;
    std::unique_ptr<RuleShortcutCatalog> m_shortcuts;
    RuleComponentCatalog m_catalog;
    std::unique_ptr<RuleControlCenter> m_controlCenter;
    std::unique_ptr<RuleExecutionStatusStore> m_statusStore;
    std::unique_ptr<RuleExecutionStatusUpdateQueue> m_statusQueue;
    std::unique_ptr<RuleExecutionNotificationCoordinator> m_confirmations;
    std::unique_ptr<RuleEngine> m_engine;
    std::unique_ptr<ArmedRulesRuntime> m_storeRuntime;
    // Last: destroyed first, while everything it reaches still exists.
    std::unique_ptr<RuleStore> m_store;
    SpacesController* m_spaces = nullptr;
};

} // namespace mivo
