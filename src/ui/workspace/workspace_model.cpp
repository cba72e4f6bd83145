#include "ui/workspace/workspace_model.h"

#include "engine/status/rule_execution_status_store.h"
#include "model/json/json_coding.h"
#include "platform/notification_hub.h"
#include "platform/uuid_key.h"
#include "shared/analytics_tracker.h"
#include "shared/app_notification_names.h"
#include "store/rule_runtime_coordinator.h"
#include "store/rule_store.h"
#include "store/rule_validation_coordinator.h"
#include "ui/workspace/rule_navigation_coordinator.h"

#include <QLoggingCategory>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcWorkspace, "mivo.ui.workspace")

namespace mivo {
namespace {

TelemetryProperties ruleProperties(const QUuid& ruleID) {
    return {{QStringLiteral("rule_id"), uuidText(ruleID)}};
}

/// A deleted item's title as its toast names it: trimmed, the fallback when nothing is left.
QString toastTitle(const QString& title, const QString& fallback) {
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace

WorkspaceAnalytics WorkspaceAnalytics::to(AnalyticsTracker& tracker) {
    return {
        [&tracker](AnalyticsEvent event, std::optional<TelemetryProperties> properties) {
            tracker.track(event, std::move(properties));
        },
        [&tracker](AnalyticsEvent event, QList<TelemetryProperties> maps) { tracker.trackEach(event, maps); },
        [&tracker](AnalyticsEvent event, double delay) {
            tracker.track(event, std::nullopt, delay);
        }};
}

WorkspaceModel::WorkspaceModel(WorkspaceServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {
    m_sidebar = std::make_unique<AutomationsSidebarModel>(
        sidebarCallbacks(),
        [this](AnalyticsEvent event, std::optional<TelemetryProperties> properties) {
            track(event, std::move(properties));
        },
        m_services.settings);
    connect(m_sidebar.get(), &AutomationsSidebarModel::expandedGroupIDsChanged, this,
            [this](const UuidSet& ids) { m_sidebar->setExpandedGroupIDs(ids); });
    RuleStore& store = m_services.store;
    m_seenSelection = store.selectedRuleID();
    m_seenShownRule = shownRuleID();
    if (const auto& pending = store.pendingRuleDeletion()) {
        m_seenRuleDeletion = pending->id;
    }
    if (const auto& pending = store.pendingGroupDeletion()) {
        m_seenGroupDeletion = pending->id;
    }
    syncFromStore();
    connect(&m_services.statusStore, &RuleExecutionStatusStore::changed, this,
            [this](RuleExecutionStatusStore::Field field) {
                if (field == RuleExecutionStatusStore::Field::triggerFailures) {
                    syncTriggerFailures();
                }
            });
    connect(&store, &RuleStore::changed, this, [this] {
        // A copy: what the slot calls may announce changes of its own.
        const RuleStore::ChangeScope scope = m_services.store.changeScope();
        if (scope.undoOnly) {
            // Nothing the sidebar, the selection or the deletions show.
            return;
        }
        if (!scope.ruleOnly || !syncRuleFromStore(*scope.ruleOnly)) {
            syncFromStore();
        }
        followSelection();
        followPendingDeletions();
    });
    connect(&m_services.navigation, &RuleNavigationCoordinator::requestedRuleIDChanged, this,
            &WorkspaceModel::handleNavigationRequest);
    connect(&m_services.hub, &NotificationHub::posted, this,
            [this](const QString& name, const QVariantMap&) { onNotification(name); });
}

WorkspaceModel::~WorkspaceModel() { *m_alive = false; }

std::optional<QUuid> WorkspaceModel::shownRuleID() const {
    const std::optional<QUuid>& selected = m_services.store.selectedRuleID();
    if (selected && m_services.store.findRule(*selected)) {
        return selected;
    }
    return std::nullopt;
}

void WorkspaceModel::setContentMode(MainContentMode mode) {
    if (mode == m_contentMode) {
        return;
    }
    m_contentMode = mode;
    // An inspection belongs to what was on screen.
    m_services.statusStore.clearInspection();
    if (mode == MainContentMode::settings) {
        prepareSettings();
    }
    m_sidebar->setContentMode(mode);
    emit contentModeChanged(mode);
}

void WorkspaceModel::setSelectedSettingsPage(SettingsPage page) {
    if (page == m_selectedSettingsPage) {
        return;
    }
    m_selectedSettingsPage = page;
    emit selectedSettingsPageChanged(page);
}

void WorkspaceModel::syncFromStore() {
    const RuleStore& store = m_services.store;
    if (store.rules() != m_sidebar->rules()) {
        m_sidebar->setRules(store.rules());
    }
    if (store.groups() != m_sidebar->groups()) {
        m_sidebar->setGroups(store.groups());
    }
    m_sidebar->setSelectedRuleID(store.selectedRuleID());
    const auto& results = store.validation().resultsByRuleID();
    std::unordered_map<UuidKey, RuleValidationResult> resultsByRule;
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        resultsByRule.emplace(it.key(), it.value());
    }
    m_sidebar->setValidationResults(std::move(resultsByRule));
    syncTriggerFailures();
}

bool WorkspaceModel::syncRuleFromStore(const QUuid& ruleID) {
    const RuleStore& store = m_services.store;
    const AutomationRule* rule = store.findRule(ruleID);
    if (!rule) {
        return false;
    }
    const auto& results = store.validation().resultsByRuleID();
    const auto result = results.constFind(ruleID);
    if (!m_sidebar->updateRule(*rule, result == results.cend() ? std::nullopt : std::optional(*result))) {
        return false;
    }
    syncTriggerFailures();
    return true;
}

void WorkspaceModel::syncTriggerFailures() {
    std::unordered_map<UuidKey, QString> reasons;
    const auto& failures = m_services.statusStore.triggerFailures();
    for (auto it = failures.cbegin(); it != failures.cend(); ++it) {
        reasons.emplace(it.key(), it->message);
    }
    m_sidebar->setTriggerFailures(std::move(reasons));
}

void WorkspaceModel::followSelection() {
    const std::optional<QUuid> selected = m_services.store.selectedRuleID();
    if (selected != m_seenSelection) {
        m_seenSelection = selected;
        if (selected) {
            m_services.statusStore.retargetInspection(*selected);
        } else {
            m_services.statusStore.clearInspection();
        }
    }
    const std::optional<QUuid> shown = shownRuleID();
    if (shown != m_seenShownRule) {
        m_seenShownRule = shown;
        emit shownRuleChanged();
    }
}

void WorkspaceModel::followPendingDeletions() {
    const RuleStore& store = m_services.store;
    const auto& rule = store.pendingRuleDeletion();
    const auto& group = store.pendingGroupDeletion();
    const std::optional<QUuid> ruleDeletion = rule ? std::optional(rule->id) : std::nullopt;
    const std::optional<QUuid> groupDeletion = group ? std::optional(group->id) : std::nullopt;
    const bool ruleChanged = ruleDeletion != m_seenRuleDeletion;
    const bool groupChanged = groupDeletion != m_seenGroupDeletion;
    m_seenRuleDeletion = ruleDeletion;
    m_seenGroupDeletion = groupDeletion;
    if (!ruleChanged && !groupChanged) {
        return;
    }
    std::optional<AppToastConfiguration> toast = m_toast;
    if (ruleChanged) {
        if (rule) {
            toast = deletionToast(rule->id, rule->rule.title, QStringLiteral("Rule"), false);
        } else if (!group) {
            toast.reset();
        }
    }
    if (groupChanged) {
        if (group) {
            toast = deletionToast(group->id, group->group.title, QStringLiteral("Group"), true);
        } else if (!rule) {
            toast.reset();
        }
    }
    const bool differs = toast.has_value() != m_toast.has_value() || (toast && !(*toast == *m_toast));
    m_toast = std::move(toast);
    if (differs) {
        emit toastChanged();
    }
}

AppToastConfiguration WorkspaceModel::deletionToast(const QUuid& id, const QString& title,
                                                    const QString& fallback, bool ofGroup) {
    AppToastConfiguration toast;
    toast.id = id;
    toast.message = QStringLiteral("Deleted \"%1\"").arg(toastTitle(title, fallback));
    toast.actionTitle = QStringLiteral("Undo");
    toast.duration = kDeletionToastDuration;
    toast.isClosable = true;
    const std::weak_ptr<bool> alive = m_alive;
    auto bound = [this, alive](void (WorkspaceModel::*step)()) {
        return [this, alive, step] {
            if (const auto living = alive.lock(); living && *living) {
                (this->*step)();
            }
        };
    };
    toast.action = bound(ofGroup ? &WorkspaceModel::undoGroupDeletion : &WorkspaceModel::undoRuleDeletion);
    toast.onClose =
        bound(ofGroup ? &WorkspaceModel::closeGroupDeletionToast : &WorkspaceModel::closeRuleDeletionToast);
    return toast;
}

void WorkspaceModel::undoRuleDeletion() {
    RuleStore& store = m_services.store;
    if (const auto& pending = store.pendingRuleDeletion()) {
        TelemetryProperties properties = ruleProperties(pending->rule.id);
        properties.insert(QStringLiteral("item_type"), QStringLiteral("rule"));
        track(AnalyticsEvent::sidebarClickUndoDelete, std::move(properties));
    }
    if (const std::optional<QUuid> restored = store.undoRuleDeletion()) {
        track(AnalyticsEvent::ruleRestored, ruleProperties(*restored));
    }
}

void WorkspaceModel::undoGroupDeletion() {
    RuleStore& store = m_services.store;
    if (const auto& pending = store.pendingGroupDeletion()) {
        track(AnalyticsEvent::sidebarClickUndoDelete,
              TelemetryProperties{{QStringLiteral("item_type"), QStringLiteral("group")},
                                  {QStringLiteral("group_id"), uuidText(pending->group.id)}});
    }
    store.undoGroupDeletion();
}

void WorkspaceModel::closeRuleDeletionToast() {
    RuleStore& store = m_services.store;
    if (const auto& pending = store.pendingRuleDeletion()) {
        TelemetryProperties properties = ruleProperties(pending->rule.id);
        properties.insert(QStringLiteral("item_type"), QStringLiteral("rule"));
        track(AnalyticsEvent::sidebarClickCloseDeleteToast, std::move(properties));
    }
    store.commitPendingRuleDeletion();
}

void WorkspaceModel::closeGroupDeletionToast() {
    RuleStore& store = m_services.store;
    if (const auto& pending = store.pendingGroupDeletion()) {
        track(AnalyticsEvent::sidebarClickCloseDeleteToast,
              TelemetryProperties{{QStringLiteral("item_type"), QStringLiteral("group")},
                                  {QStringLiteral("group_id"), uuidText(pending->group.id)}});
    }
    store.commitPendingGroupDeletion();
}

void WorkspaceModel::selectRule(const QUuid& ruleID) {
    // The store persists every selection it is given.
    m_services.store.setSelectedRuleID(ruleID);
    setContentMode(MainContentMode::rules);
}

AutomationsSidebarCallbacks WorkspaceModel::sidebarCallbacks() {
    AutomationsSidebarCallbacks c;
    RuleStore& store = m_services.store;
    RuleExecutionStatusStore& status = m_services.statusStore;
    c.onSelect = [this](const QUuid& ruleID) {
        selectRule(ruleID);
    };
    c.onDuplicate = [this, &store, &status](const QUuid& ruleID) {
        status.clearInspection();
        const std::optional<QUuid> copy = store.duplicateRule(ruleID);
        if (!copy) {
            return;
        }
        setContentMode(MainContentMode::rules);
        TelemetryProperties properties = ruleProperties(*copy);
        properties.insert(QStringLiteral("source_rule_id"), uuidText(ruleID));
        track(AnalyticsEvent::ruleDuplicated, std::move(properties));
    };
    c.onRename = [this, &store](const QUuid& ruleID, const QString& title) {
        if (store.renameRule(ruleID, title)) {
            track(AnalyticsEvent::ruleRenamed, ruleProperties(ruleID));
        }
    };
    c.onSetRuleEnabled = [this, &store](const QUuid& ruleID, bool enabled) {
        if (store.setRuleEnabled(ruleID, enabled)) {
            track(enabled ? AnalyticsEvent::ruleEnabled : AnalyticsEvent::ruleDisabled,
                  ruleProperties(ruleID));
        }
    };
    c.onRenameGroup = [&store](const QUuid& groupID, const QString& title) {
        store.renameGroup(groupID, title);
    };
    c.onDelete = [this, &store, &status](const QUuid& ruleID) {
        status.clearInspection();
        if (!store.deleteRule(ruleID)) {
            return;
        }
        track(AnalyticsEvent::ruleDeleted, ruleProperties(ruleID));
        if (shownRuleID()) {
            setContentMode(MainContentMode::rules);
        }
    };
    c.onDeleteGroup = [this, &store](const QUuid& groupID) {
        store.deleteGroup(groupID);
        setContentMode(MainContentMode::rules);
    };
    c.onSetGroupRulesEnabled = [this, &store](const QUuid& groupID, bool enabled) {
        const std::vector<QUuid> changed = store.setGroupRulesEnabled(groupID, enabled);
        QList<TelemetryProperties> maps;
        for (const QUuid& ruleID : changed) {
            maps << ruleProperties(ruleID);
        }
        if (!maps.isEmpty() && m_services.analytics.trackEach) {
            m_services.analytics.trackEach(
                enabled ? AnalyticsEvent::ruleEnabled : AnalyticsEvent::ruleDisabled, maps);
        }
    };
    // The sidebar's list slides its rows to their new places on every structure change.
    c.onReorderRootItems = [&store](const UuidHash<double>& ruleOrders, const UuidHash<double>& groupOrders,
                                    bool commit) {
        store.reorderRootItems(ruleOrders, groupOrders);
        if (commit) {
            store.scheduleSave();
        }
    };
    c.onMoveRuleToRoot = [&store](const QUuid& ruleID, const std::optional<QUuid>& anchor, bool placeAfter,
                                  bool commit) {
        store.moveRuleToRoot(ruleID, anchor, placeAfter, commit);
    };
    c.onMoveRuleToGroup = [&store](const QUuid& ruleID, const QUuid& groupID,
                                   const std::optional<QUuid>& anchor, bool insertAfter, bool commit) {
        store.moveRuleToGroup(ruleID, groupID, anchor, insertAfter, commit);
    };
    c.onCommitPendingRuleStructureChanges = [&store] {
        store.scheduleSave();
    };
    c.onRestoreRuleStructure = [&store](const UuidHash<RuleMetadata>& rules,
                                        const UuidHash<RuleGroupMetadata>& groups, bool commit) {
        store.restoreStructure(rules, groups);
        if (commit) {
            store.scheduleSave();
        }
    };
    c.onAdd = [this, &store, &status] {
        if (!canAddRules()) {
            return;
        }
        status.clearInspection();
        const QUuid ruleID = store.addRule();
        setContentMode(MainContentMode::rules);
        track(AnalyticsEvent::ruleCreated, ruleProperties(ruleID));
    };
    c.onAddGroup = [this, &store] {
        if (!canAddRules()) {
            return;
        }
        store.addGroup();
        setContentMode(MainContentMode::rules);
    };
    c.onOpenSettings = [this] {
        setContentMode(MainContentMode::settings);
    };
    return c;
}

bool WorkspaceModel::canAddRules() const {
    return m_services.store.loadState() != RuleStore::LoadState::loadFailed;
}

void WorkspaceModel::addRuleFromEmptyState() {
    if (!canAddRules()) {
        return;
    }
    m_services.statusStore.clearInspection();
    m_services.store.addRule();
    setContentMode(MainContentMode::rules);
}

void WorkspaceModel::openRuleGallery() {
    track(AnalyticsEvent::sidebarClickRuleGallery);
    if (m_services.links.open) {
        m_services.links.open(m_services.links.ruleGallery);
    }
}

void WorkspaceModel::handleNavigationRequest() {
    const std::optional<QUuid> requested = m_services.navigation.requestedRuleID();
    if (!requested) {
        return;
    }
    if (m_services.store.ruleTitle(*requested)) {
        selectRule(*requested);
    }
    m_services.navigation.clearRequest(*requested);
}

void WorkspaceModel::appear() {
    if (m_appeared) {
        return;
    }
    m_appeared = true;
    [[maybe_unused]] auto appearing = runAppearance();
    if (!m_hasPreparedSettings) {
        m_settingsPreparation =
            m_services.clock.startTimer(kSettingsPreparationDelay, [this] { prepareSettings(); });
    }
}

QCoro::Task<void> WorkspaceModel::runAppearance() {
    handleNavigationRequest();
    if (m_services.startInitialPermissionStatusRefresh) {
        m_services.startInitialPermissionStatusRefresh();
    }
    co_await refreshShortcuts();
}

QCoro::Task<void> WorkspaceModel::refreshShortcuts() {
    const std::weak_ptr<bool> alive = m_alive;
    try {
        if (m_services.refreshTranslationShortcutStatus) {
            co_await m_services.refreshTranslationShortcutStatus();
        }
        if (const auto living = alive.lock(); !living || !*living) {
            co_return;
        }
        if (m_services.loadShortcutCatalog) {
            co_await m_services.loadShortcutCatalog();
        }
    } catch (const std::exception& error) {
        qCWarning(lcWorkspace) << "Refreshing the Shortcuts failed:" << error.what();
    }
    if (const auto living = alive.lock(); living && *living) {
        revalidate();
    }
}

void WorkspaceModel::prepareSettings() {
    if (m_hasPreparedSettings) {
        return;
    }
    m_hasPreparedSettings = true;
    emit settingsPrepared();
}

void WorkspaceModel::applicationBecameActive() {
    if (m_services.startInitialPermissionStatusRefresh) {
        m_services.startInitialPermissionStatusRefresh();
    }
    [[maybe_unused]] auto refreshing = refreshShortcuts();
    revalidate();
    m_services.store.syncRuntime();
}

void WorkspaceModel::onNotification(const QString& name) {
    RuleStore& store = m_services.store;
    if (name == AppNotificationNames::openAppSettingsRequested) {
        if (m_services.startInitialPermissionStatusRefresh) {
            m_services.startInitialPermissionStatusRefresh();
        }
        setContentMode(MainContentMode::settings);
        revalidate();
        store.syncRuntime();
    } else if (name == AppNotificationNames::launchAtLoginStatusDidChange) {
        if (m_services.startInitialPermissionStatusRefresh) {
            m_services.startInitialPermissionStatusRefresh();
        }
        revalidate();
        store.syncRuntime();
    } else if (name == RuleRuntimeCoordinator::kPermissionStateDidChangeNotification) {
        revalidate();
        store.syncRuntime();
    } else if (name == AppNotificationNames::shortcutCatalogDidChange) {
        revalidate();
    }
}

void WorkspaceModel::revalidate() { m_services.store.validation().update(m_services.store.rules()); }

void WorkspaceModel::track(AnalyticsEvent event, std::optional<TelemetryProperties> properties) const {
    if (m_services.analytics.track) {
        m_services.analytics.track(event, std::move(properties));
    }
}

} // namespace mivo
