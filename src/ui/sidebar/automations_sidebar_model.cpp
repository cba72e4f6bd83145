#include "ui/sidebar/automations_sidebar_model.h"

#include "model/json/json_coding.h"
#include "platform/settings.h"
#include "shared/analytics_tracker.h"
#include "ui/logs/rule_execution_status_presentation.h"
#include "widgets/controls/elided_line.h"

#include <algorithm>

namespace mivo {
namespace {

using Item = FloatingContextMenuItem;

Item menuItem(QString title, std::optional<QString> symbol, std::function<void()> action,
              Item::Role role = Item::Role::normal) {
    Item item;
    item.title = std::move(title);
    item.systemImage = std::move(symbol);
    item.role = role;
    item.action = std::move(action);
    return item;
}

// A row's identifier names it by the start of its title: a copy of a title of a million
// characters for every row at every rebuild would double what the titles take.
QString rowIdentifier(QLatin1String prefix, const QString& title) {
    QString identifier = prefix;
    identifier.append(QStringView(title).left(kLongestShownLine));
    return identifier;
}

} // namespace

SidebarEventSink sidebarEventsTo(AnalyticsTracker& tracker) {
    return [&tracker](AnalyticsEvent event, std::optional<TelemetryProperties> properties) {
        tracker.track(event, std::move(properties));
    };
}

AutomationsSidebarModel::AutomationsSidebarModel(AutomationsSidebarCallbacks callbacks,
                                                 SidebarEventSink events, Settings& settings, QObject* parent)
    : QObject(parent)
    , m_callbacks(std::move(callbacks))
    , m_events(std::move(events))
    , m_settings(settings) {
    connect(&m_settings, &Settings::changed, this, [this](const QString& key) {
        if (key == dismissesHelpTipKey) {
            emit helpTipChanged();
        }
    });
    resort();
}

void AutomationsSidebarModel::setRules(std::vector<AutomationRule> rules) {
    m_rules = std::move(rules);
    m_ruleIndexByID.clear();
    resort();
}

void AutomationsSidebarModel::setGroups(std::vector<RuleGroup> groups) {
    m_groups = std::move(groups);
    resort();
}

void AutomationsSidebarModel::setExpandedGroupIDs(UuidSet ids) {
    if (ids == m_expandedGroupIDs) {
        return;
    }
    m_expandedGroupIDs = std::move(ids);
    rebuild();
}

void AutomationsSidebarModel::setSelectedRuleID(std::optional<QUuid> id) {
    if (id == m_selectedRuleID) {
        return;
    }
    m_selectedRuleID = id;
    rebuild();
}

void AutomationsSidebarModel::setContentMode(MainContentMode mode) {
    if (mode == m_contentMode) {
        return;
    }
    m_contentMode = mode;
    rebuild();
}

void AutomationsSidebarModel::setValidationResults(
    std::unordered_map<UuidKey, RuleValidationResult> results) {
    m_validationResults = std::move(results);
    rebuild();
}

std::vector<const AutomationRule*> AutomationsSidebarModel::rulesOfGroup(const QUuid& groupID) const {
    return m_rulesByGroup.value(groupID);
}

int AutomationsSidebarModel::rowIndex(const QUuid& id) const {
    // Built on the first look-up after a rebuild: most rebuilds are never asked.
    if (m_rowIndexByID.isEmpty() && !m_rows.empty()) {
        m_rowIndexByID.reserve(qsizetype(m_rows.size()));
        for (int index = 0; index < int(m_rows.size()); ++index) {
            m_rowIndexByID.insert(m_rows[size_t(index)].id, index);
        }
    }
    return m_rowIndexByID.value(id, -1);
}

void AutomationsSidebarModel::setTriggerFailures(std::unordered_map<UuidKey, QString> reasons) {
    if (reasons == m_triggerFailures) {
        return;
    }
    m_triggerFailures = std::move(reasons);
    rebuild();
}

QString AutomationsSidebarModel::triggerFailureMessage(const QString& reason) {
    return ruleTriggerFailureText(reason);
}

std::optional<QString> AutomationsSidebarModel::invalidMessage(const QUuid& ruleID) const {
    const auto found = m_validationResults.find(ruleID);
    if (found != m_validationResults.end() && !found->second.isValid()) {
        return incompleteRuleMessage;
    }
    if (const auto failure = m_triggerFailures.find(ruleID); failure != m_triggerFailures.end()) {
        return triggerFailureMessage(failure->second);
    }
    return std::nullopt;
}

void AutomationsSidebarModel::resort() {
    RuleNavigationOrdering::Structure sorted = RuleNavigationOrdering::structure(m_rules, m_groups);
    m_rootItems.clear();
    m_rootItems.reserve(sorted.rootItems.size());
    for (const RuleNavigationOrdering::RootItem& item : sorted.rootItems) {
        m_rootItems.emplace_back(item);
    }
    m_rulesByGroup = std::move(sorted.rulesByGroup);
    rebuild();
}

bool AutomationsSidebarModel::updateRule(const AutomationRule& rule,
                                         std::optional<RuleValidationResult> result) {
    const int ruleIndex = indexOfRule(rule.id);
    if (ruleIndex < 0) {
        return false;
    }
    const auto found = m_rules.begin() + ruleIndex;
    // What the sort reads: a rule that keeps it keeps its place, and every other row stays.
    const RuleMetadata& before = found->metadata;
    const bool samePlace =
        before.groupID == rule.metadata.groupID && before.rootOrder == rule.metadata.rootOrder &&
        before.groupOrder == rule.metadata.groupOrder && before.createdAt == rule.metadata.createdAt;
    *found = rule;
    if (result) {
        m_validationResults.insert_or_assign(rule.id, std::move(*result));
    } else {
        m_validationResults.erase(rule.id);
    }
    if (!samePlace) {
        resort();
        return true;
    }
    const int index = rowIndex(rule.id);
    if (index >= 0) {
        SidebarRow& row = m_rows[size_t(index)];
        SidebarRow made = ruleRow(*found, row.rootIndex, row.groupID);
        if (made == row) {
            return true;
        }
        row = std::move(made);
        emit rowsChanged(index);
    }
    return true;
}

SidebarRow AutomationsSidebarModel::ruleRow(const AutomationRule& rule, int rootIndex,
                                            std::optional<QUuid> groupID) const {
    SidebarRow row;
    row.kind = SidebarRow::Kind::rule;
    row.id = rule.id;
    row.groupID = groupID;
    row.rootIndex = rootIndex;
    row.title = sidebarRuleTitle(rule.title);
    row.isRuleEnabled = rule.isEnabled;
    row.invalidMessage = invalidMessage(rule.id);
    row.isActive = m_contentMode == MainContentMode::rules && m_selectedRuleID == rule.id;
    row.isRenaming = m_renamingRuleID == rule.id;
    row.isDragging = m_draggingRuleID == rule.id;
    row.contentInsets = AutomationsSidebarMetrics::ruleContentInsets(groupID.has_value());
    row.accessibilityIdentifier = rowIdentifier(QLatin1String("automation.rule-row."), row.title);
    return row;
}

void AutomationsSidebarModel::rebuild() {
    const bool rulesMode = m_contentMode == MainContentMode::rules;
    const AutomationRule* selected = m_selectedRuleID ? findRule(*m_selectedRuleID) : nullptr;

    m_rows.clear();
    m_rows.reserve(m_rules.size() + m_groups.size());
    for (int index = 0; index < int(m_rootItems.size()); ++index) {
        const SidebarListItem& item = m_rootItems[size_t(index)];
        if (const AutomationRule* rule = item.asRule()) {
            m_rows.push_back(ruleRow(*rule, index, std::nullopt));
            continue;
        }
        const RuleGroup& group = *item.asGroup();
        static const std::vector<const AutomationRule*> none;
        const auto found = m_rulesByGroup.constFind(group.id);
        const std::vector<const AutomationRule*>& members = found == m_rulesByGroup.cend() ? none : *found;
        SidebarRow row;
        row.kind = SidebarRow::Kind::group;
        row.id = group.id;
        row.rootIndex = index;
        row.title = group.title;
        row.ruleCount = int(members.size());
        row.isExpanded = m_expandedGroupIDs.contains(group.id);
        // A collapsed group stands in for the selected rule hidden in it.
        row.isActive = rulesMode && !row.isExpanded && selected && selected->metadata.groupID == group.id;
        row.isRenaming = m_renamingGroupID == group.id;
        row.isDragging = m_draggingGroupID == group.id;
        row.isDropTarget = m_highlightedGroupID == group.id;
        row.contentInsets = AutomationsSidebarMetrics::rowContentInsets;
        row.accessibilityIdentifier = rowIdentifier(QLatin1String("automation.group-row."), row.title);
        m_rows.push_back(std::move(row));
        if (m_expandedGroupIDs.contains(group.id)) {
            for (const AutomationRule* member : members) {
                m_rows.push_back(ruleRow(*member, index, group.id));
            }
        }
    }
    m_rowIndexByID.clear();
    emit rowsChanged();
    emit helpTipChanged();
}

bool AutomationsSidebarModel::showsHelpTip(qreal viewportHeight) const {
    return viewportHeight > 0 && !m_rootItems.empty() && !dismissesHelpTip() &&
           viewportHeight - m_listBottomMaxY >= AutomationsSidebarMetrics::helpTipRoom;
}

void AutomationsSidebarModel::setListBottomMaxY(qreal y) {
    if (y == m_listBottomMaxY) {
        return;
    }
    m_listBottomMaxY = y;
    emit helpTipChanged();
}

bool AutomationsSidebarModel::dismissesHelpTip() const {
    return m_settings.boolValue(dismissesHelpTipKey, false);
}

void AutomationsSidebarModel::dismissHelpTip() {
    track(AnalyticsEvent::sidebarClickDismissReorderTip);
    m_settings.setValue(dismissesHelpTipKey, true);
}

void AutomationsSidebarModel::track(AnalyticsEvent event,
                                    std::optional<TelemetryProperties> properties) const {
    if (m_events) {
        m_events(event, std::move(properties));
    }
}

void AutomationsSidebarModel::trackRule(AnalyticsEvent event, const QUuid& ruleID) const {
    track(event, TelemetryProperties{{QStringLiteral("rule_id"), uuidText(ruleID)}});
}

void AutomationsSidebarModel::trackGroup(AnalyticsEvent event, const QUuid& groupID) const {
    track(event, TelemetryProperties{{QStringLiteral("group_id"), uuidText(groupID)}});
}

int AutomationsSidebarModel::indexOfRule(const QUuid& ruleID) const {
    // Built on the first look-up after the rules changed: an edit of one rule keeps every place.
    if (m_ruleIndexByID.isEmpty() && !m_rules.empty()) {
        m_ruleIndexByID.reserve(qsizetype(m_rules.size()));
        for (int index = 0; index < int(m_rules.size()); ++index) {
            // The first of two rules with one identifier, as a search from the start finds.
            if (!m_ruleIndexByID.contains(m_rules[size_t(index)].id)) {
                m_ruleIndexByID.insert(m_rules[size_t(index)].id, index);
            }
        }
    }
    return m_ruleIndexByID.value(ruleID, -1);
}

const AutomationRule* AutomationsSidebarModel::findRule(const QUuid& ruleID) const {
    const int index = indexOfRule(ruleID);
    return index < 0 ? nullptr : &m_rules[size_t(index)];
}

std::optional<QUuid> AutomationsSidebarModel::currentGroupOf(const QUuid& ruleID) const {
    const AutomationRule* rule = findRule(ruleID);
    return rule ? rule->metadata.groupID : std::nullopt;
}

void AutomationsSidebarModel::setRenaming(std::optional<QUuid> ruleID, std::optional<QUuid> groupID) {
    if (ruleID == m_renamingRuleID && groupID == m_renamingGroupID) {
        return;
    }
    m_renamingRuleID = ruleID;
    m_renamingGroupID = groupID;
    rebuild();
}

// Rule rows.

void AutomationsSidebarModel::selectRule(const QUuid& ruleID) {
    setRenaming(m_renamingRuleID, std::nullopt);
    trackRule(AnalyticsEvent::sidebarClickRule, ruleID);
    if (m_callbacks.onSelect) {
        m_callbacks.onSelect(ruleID);
    }
}

void AutomationsSidebarModel::duplicateRule(const QUuid& ruleID) {
    setRenaming(std::nullopt, m_renamingGroupID);
    trackRule(AnalyticsEvent::sidebarClickDuplicateRule, ruleID);
    if (m_callbacks.onDuplicate) {
        m_callbacks.onDuplicate(ruleID);
    }
}

void AutomationsSidebarModel::toggleRuleEnabled(const QUuid& ruleID, bool wasEnabled) {
    setRenaming(std::nullopt, m_renamingGroupID);
    const bool enabled = !wasEnabled;
    if (!findRule(ruleID)) {
        return;
    }
    trackRule(enabled ? AnalyticsEvent::sidebarClickEnableRule : AnalyticsEvent::sidebarClickDisableRule,
              ruleID);
    if (m_callbacks.onSetRuleEnabled) {
        m_callbacks.onSetRuleEnabled(ruleID, enabled);
    }
}

void AutomationsSidebarModel::beginRuleRename(const QUuid& ruleID) {
    setRenaming(m_renamingRuleID, std::nullopt);
    trackRule(AnalyticsEvent::sidebarClickRenameRule, ruleID);
    setRenaming(ruleID, std::nullopt);
}

void AutomationsSidebarModel::commitRuleRename(const QUuid& ruleID, const QString& title) {
    if (m_callbacks.onRename) {
        m_callbacks.onRename(ruleID, title);
    }
    setRenaming(std::nullopt, m_renamingGroupID);
}

void AutomationsSidebarModel::cancelRuleRename() { setRenaming(std::nullopt, m_renamingGroupID); }

void AutomationsSidebarModel::deleteRule(const QUuid& ruleID) {
    setRenaming(std::nullopt, m_renamingGroupID);
    trackRule(AnalyticsEvent::sidebarClickDeleteRule, ruleID);
    if (m_callbacks.onDelete) {
        m_callbacks.onDelete(ruleID);
    }
}

void AutomationsSidebarModel::ruleContextMenuOpened(const QUuid& ruleID) {
    trackRule(AnalyticsEvent::sidebarOpenRuleContextMenu, ruleID);
}

void AutomationsSidebarModel::markIncompleteTooltipPresented(const QUuid& ruleID) {
    if (m_trackedIncompleteTooltipRuleIDs.contains(ruleID)) {
        return;
    }
    m_trackedIncompleteTooltipRuleIDs.insert(ruleID);
    trackRule(AnalyticsEvent::sidebarHoverIncompleteRule, ruleID);
}

void AutomationsSidebarModel::addRuleToGroup(const QUuid& ruleID, const QUuid& groupID) {
    setRenaming(std::nullopt, std::nullopt);
    const std::optional<QUuid> from = currentGroupOf(ruleID);
    if (m_callbacks.onMoveRuleToGroup) {
        m_callbacks.onMoveRuleToGroup(ruleID, groupID, std::nullopt, false, true);
    }
    if (from == groupID) {
        trackRule(AnalyticsEvent::sidebarReorderRule, ruleID);
    } else {
        trackRuleMove(ruleID, from, groupID);
    }
    m_draggingRuleOriginGroupID.reset();
}

void AutomationsSidebarModel::trackRuleMove(const QUuid& ruleID, const std::optional<QUuid>& fromGroupID,
                                            const std::optional<QUuid>& toGroupID) {
    const QString ungrouped = QStringLiteral("ungrouped");
    const QString group = QStringLiteral("group");
    TelemetryProperties properties{
        {QStringLiteral("rule_id"), uuidText(ruleID)},
        {QStringLiteral("from_location"), fromGroupID ? group : ungrouped},
        {QStringLiteral("to_location"), toGroupID ? group : ungrouped},
    };
    if (fromGroupID) {
        properties.insert(QStringLiteral("from_group_id"), uuidText(*fromGroupID));
    }
    if (toGroupID) {
        properties.insert(QStringLiteral("to_group_id"), uuidText(*toGroupID));
    }
    track(AnalyticsEvent::sidebarMoveRule, std::move(properties));
}

QList<FloatingContextMenuItem> AutomationsSidebarModel::ruleContextMenuItems(const QUuid& ruleID) {
    const AutomationRule* rule = findRule(ruleID);
    const bool enabled = rule ? rule->isEnabled : true;
    QPointer<AutomationsSidebarModel> guard(this);
    auto bound = [guard](auto call) {
        return [guard, call] {
            if (guard) {
                call(*guard);
            }
        };
    };
    Item addToGroup = menuItem(QStringLiteral("Add to Group"), QStringLiteral("folder.badge.plus"), {});
    addToGroup.submenuItems = addToGroupMenuItems(ruleID);
    return {
        menuItem(QStringLiteral("Rename"), QStringLiteral("square.and.pencil"),
                 bound([ruleID](AutomationsSidebarModel& m) { m.beginRuleRename(ruleID); })),
        menuItem(QStringLiteral("Duplicate"), QStringLiteral("doc.on.doc"),
                 bound([ruleID](AutomationsSidebarModel& m) { m.duplicateRule(ruleID); })),
        addToGroup,
        menuItem(
            enabled ? QStringLiteral("Disable") : QStringLiteral("Enable"),
            enabled ? QStringLiteral("xmark.circle") : QStringLiteral("checkmark.circle"),
            bound([ruleID, enabled](AutomationsSidebarModel& m) { m.toggleRuleEnabled(ruleID, enabled); })),
        Item::sharedSeparator(),
        menuItem(QStringLiteral("Delete"), QStringLiteral("trash"),
                 bound([ruleID](AutomationsSidebarModel& m) { m.deleteRule(ruleID); }),
                 Item::Role::destructive),
    };
}

QList<FloatingContextMenuItem> AutomationsSidebarModel::addToGroupMenuItems(const QUuid& ruleID) {
    const std::optional<QUuid> ownGroup = currentGroupOf(ruleID);
    QPointer<AutomationsSidebarModel> guard(this);
    QList<Item> items;
    for (const SidebarListItem& entry : m_rootItems) {
        const RuleGroup* group = entry.asGroup();
        if (!group || group->id == ownGroup) {
            continue;
        }
        items.append(menuItem(group->title, std::nullopt, [guard, ruleID, groupID = group->id] {
            if (guard) {
                guard->addRuleToGroup(ruleID, groupID);
            }
        }));
    }
    if (items.isEmpty()) {
        Item none = menuItem(QStringLiteral("No Groups"), std::nullopt, {}, Item::Role::informational);
        none.isEnabled = false;
        items.append(none);
    }
    return items;
}

// Group rows.

void AutomationsSidebarModel::toggleGroupExpanded(const QUuid& groupID) {
    const bool wasExpanded = m_expandedGroupIDs.contains(groupID);
    trackGroup(wasExpanded ? AnalyticsEvent::sidebarClickCollapseGroup
                           : AnalyticsEvent::sidebarClickExpandGroup,
               groupID);
    UuidSet ids = m_expandedGroupIDs;
    if (wasExpanded) {
        ids.remove(groupID);
    } else {
        ids.insert(groupID);
    }
    setExpandedGroupIDs(ids);
    emit expandedGroupIDsChanged(m_expandedGroupIDs);
}

void AutomationsSidebarModel::beginGroupRename(const QUuid& groupID) {
    setRenaming(std::nullopt, m_renamingGroupID);
    trackGroup(AnalyticsEvent::sidebarClickRenameGroup, groupID);
    setRenaming(std::nullopt, groupID);
}

void AutomationsSidebarModel::commitGroupRename(const QUuid& groupID, const QString& title) {
    if (m_callbacks.onRenameGroup) {
        m_callbacks.onRenameGroup(groupID, title);
    }
    setRenaming(m_renamingRuleID, std::nullopt);
}

void AutomationsSidebarModel::cancelGroupRename() { setRenaming(m_renamingRuleID, std::nullopt); }

void AutomationsSidebarModel::deleteGroup(const QUuid& groupID) {
    setRenaming(m_renamingRuleID, std::nullopt);
    trackGroup(AnalyticsEvent::sidebarClickDeleteGroup, groupID);
    if (m_callbacks.onDeleteGroup) {
        m_callbacks.onDeleteGroup(groupID);
    }
}

void AutomationsSidebarModel::setGroupRulesEnabled(const QUuid& groupID, bool enabled) {
    setRenaming(m_renamingRuleID, std::nullopt);
    trackGroup(enabled ? AnalyticsEvent::sidebarClickEnableGroupRules
                       : AnalyticsEvent::sidebarClickDisableGroupRules,
               groupID);
    if (m_callbacks.onSetGroupRulesEnabled) {
        m_callbacks.onSetGroupRulesEnabled(groupID, enabled);
    }
}

void AutomationsSidebarModel::groupContextMenuOpened(const QUuid& groupID) {
    trackGroup(AnalyticsEvent::sidebarOpenGroupContextMenu, groupID);
}

QList<FloatingContextMenuItem> AutomationsSidebarModel::groupContextMenuItems(const QUuid& groupID) {
    QPointer<AutomationsSidebarModel> guard(this);
    auto bound = [guard](auto call) {
        return [guard, call] {
            if (guard) {
                call(*guard);
            }
        };
    };
    return {
        menuItem(QStringLiteral("Rename"), QStringLiteral("square.and.pencil"),
                 bound([groupID](AutomationsSidebarModel& m) { m.beginGroupRename(groupID); })),
        menuItem(QStringLiteral("Enable All Rules"), QStringLiteral("checkmark.circle"),
                 bound([groupID](AutomationsSidebarModel& m) { m.setGroupRulesEnabled(groupID, true); })),
        menuItem(QStringLiteral("Disable All Rules"), QStringLiteral("xmark.circle"),
                 bound([groupID](AutomationsSidebarModel& m) { m.setGroupRulesEnabled(groupID, false); })),
        Item::sharedSeparator(),
        menuItem(QStringLiteral("Delete"), QStringLiteral("trash"),
                 bound([groupID](AutomationsSidebarModel& m) { m.deleteGroup(groupID); }),
                 Item::Role::destructive),
    };
}

// Header and footer.

void AutomationsSidebarModel::setRulesUnread(bool unread) {
    if (m_rulesUnread != unread) {
        m_rulesUnread = unread;
        emit rowsChanged();
    }
}

void AutomationsSidebarModel::clickAddRule() {
    track(AnalyticsEvent::sidebarClickAddRule);
    if (m_callbacks.onAdd) {
        m_callbacks.onAdd();
    }
}

void AutomationsSidebarModel::clickAddGroup() {
    track(AnalyticsEvent::sidebarClickAddGroup);
    if (m_callbacks.onAddGroup) {
        m_callbacks.onAddGroup();
    }
}

void AutomationsSidebarModel::clickSettings() {
    track(AnalyticsEvent::sidebarClickSettings);
    if (m_callbacks.onOpenSettings) {
        m_callbacks.onOpenSettings();
    }
}

void AutomationsSidebarModel::clickRuleGallery() { track(AnalyticsEvent::sidebarClickRuleGallery); }

void AutomationsSidebarModel::clickFeedback() { track(AnalyticsEvent::sidebarClickFeedback); }

} // namespace mivo
