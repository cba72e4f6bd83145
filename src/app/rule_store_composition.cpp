#include "app/rule_store_composition.h"

#include "actions/action_handlers.h"
#include "app/armed_rules_runtime.h"
#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/control/rule_control_center.h"
#include "engine/runtime/rule_engine.h"
#include "engine/runtime/rule_runtime.h"
#include "engine/status/rule_execution_status_store.h"
#include "engine/status/rule_execution_status_update_queue.h"
#include "platform/platform.h"
#include "platform/spaces_controller.h"
#include "shared/rule_shortcut_catalog_snapshot.h"
#include "shared/system_permissions.h"
#include "store/rule_store.h"

namespace mivo {

RuleStoreComposition::RuleStoreComposition(Inputs inputs)
    : m_permissions(std::make_unique<SystemPermissions>(inputs.platform))
    , m_shortcuts(std::make_unique<RuleShortcutCatalog>(*inputs.platform.scripts, *inputs.platform.clock,
                                                        *inputs.platform.notifications))
    , m_catalog(RuleComponentCatalog::forPlatform(inputs.platform)) {
    const Platform& platform = inputs.platform;
    Clock& clock = *platform.clock;
    NotificationHub& hub = *platform.notifications;

    m_controlCenter = std::make_unique<RuleControlCenter>();
    m_statusStore = std::make_unique<RuleExecutionStatusStore>();
    m_statusQueue = std::make_unique<RuleExecutionStatusUpdateQueue>(*m_statusStore, hub);
    m_confirmations = std::make_unique<RuleExecutionNotificationCoordinator>(clock, inputs.presenter);
    m_engine =
        makeRuleEngine({platform,
                        makeActionHandlers(platform, inputs.actionViews,
                                           {.shortcuts = m_shortcuts.get(),
                                            .translationShortcut = &m_permissions->translationShortcut(),
                                            .controlCenter = m_controlCenter.get(),
                                            .commonVariableObservations = inputs.commonVariableObservations,
                                            .switcherWindows = inputs.switcherWindows,
                                            .focusOrder = inputs.focusOrder}),
                        std::move(inputs.triggerProviders), m_catalog, *m_permissions, *m_controlCenter,
                        inputs.logger, *m_statusQueue, *m_confirmations, inputs.presenter, inputs.errors});
    m_storeRuntime = std::make_unique<ArmedRulesRuntime>(m_engine->runtime(), std::move(inputs.armed));

    RuleSystemPermissionCache& cache = m_permissions->cache();
    RuleStore::Coordinators coordinators{
        std::make_unique<RulePersistenceCoordinator>(inputs.repository, clock,
                                                     RulePersistenceCoordinator::kDebounceInterval,
                                                     RulePersistenceCoordinator::kSavedDisplayDuration),
        std::make_unique<RuleValidationCoordinator>(RuleValidator{m_catalog}, cache, *m_shortcuts),
        std::make_unique<RuleUndoCoordinator>(clock, RuleUndoCoordinator::kMaximumDepth,
                                              RuleUndoCoordinator::kCoalescingInterval),
        std::make_unique<RuleRuntimeCoordinator>(*m_storeRuntime, cache, hub, clock,
                                                 RuleRuntimeCoordinator::kReloadRetryDelay),
    };
    coordinators.runtime->shareVersionsWith(coordinators.validation.get());
    m_store = std::make_unique<RuleStore>(std::move(coordinators), *platform.settings, clock, inputs.errors);
    m_controlCenter->setStore(m_store.get());
    m_controlCenter->setRuntime(&m_engine->runtime());
    // The catalogue asks for Mission Control at every lookup; the rules that hold it are
    // validated and armed again when a desktop shell with an overview starts or ends.
    if (platform.spaces) {
        m_spaces = platform.spaces;
        m_spaces->setMissionControlChangedHandler([permissions = &cache, store = m_store.get()] {
            // Validity found under the old offer no longer holds, in the store or the runtime.
            permissions->platformOffersChanged();
            store->revalidateForPlatformChange();
        });
    }
}

RuleStoreComposition::~RuleStoreComposition() {
    if (m_spaces) {
        m_spaces->setMissionControlChangedHandler({});
    }
    m_controlCenter->setStore(nullptr);
    m_store.reset();
}

RuleRuntime& RuleStoreComposition::runtime() { return m_engine->runtime(); }

} // namespace mivo
