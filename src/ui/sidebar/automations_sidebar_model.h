#pragma once

#include "model/document/automation_rule.h"
#include "model/document/rule_group.h"
#include "model/validation/rule_validation_result.h"
#include "platform/uuid_key.h"
#include "shared/analytics_event.h"
#include "shared/telemetry_value.h"
#include "ui/app_state/main_content_mode.h"
#include "ui/sidebar/sidebar_list_item.h"
#include "widgets/controls/floating_context_menu_item.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mivo {

class AnalyticsTracker;
class Settings;

/// Every change the sidebar asks for leaves through one of these; the workspace turns them into
/// rule-store operations. An unset callback is skipped.
struct AutomationsSidebarCallbacks {
    std::function<void(const QUuid& ruleID)> onSelect;
    std::function<void(const QUuid& ruleID)> onDuplicate;
    std::function<void(const QUuid& ruleID, const QString& title)> onRename;
    std::function<void(const QUuid& ruleID, bool enabled)> onSetRuleEnabled;
    std::function<void(const QUuid& groupID, const QString& title)> onRenameGroup;
    std::function<void(const QUuid& ruleID)> onDelete;
    std::function<void(const QUuid& groupID)> onDeleteGroup;
    std::function<void(const QUuid& groupID, bool enabled)> onSetGroupRulesEnabled;
    /// Rule id → new root order, group id → new root order, commit.
    std::function<void(const UuidHash<double>& ruleOrders, const UuidHash<double>& groupOrders, bool commit)>
        onReorderRootItems;
    /// Rule, the root item it lands next to, place after it, commit.
    std::function<void(const QUuid& ruleID, const std::optional<QUuid>& anchor, bool placeAfter, bool commit)>
        onMoveRuleToRoot;
    /// Rule, group, the rule it lands next to (none: the group's end), insert after it, commit.
    std::function<void(const QUuid& ruleID, const QUuid& groupID, const std::optional<QUuid>& anchor,
                       bool insertAfter, bool commit)>
        onMoveRuleToGroup;
    std::function<void()> onCommitPendingRuleStructureChanges;
    /// Rule id → its metadata, group id → its metadata, as they stood before moves a drag
    /// staged and took back, commit (a save: another edit's may have written the staged moves).
    std::function<void(const UuidHash<RuleMetadata>& rules, const UuidHash<RuleGroupMetadata>& groups,
                       bool commit)>
        onRestoreRuleStructure;
    std::function<void()> onAdd;
    std::function<void()> onAddGroup;
    std::function<void()> onOpenSettings;
};

/// A place a dragged row can be dropped on. Where targets overlap, the innermost takes the drag:
/// a strip over its row, a rule row over its group's block, every other target over the list.
struct SidebarDropTarget {
    enum class Kind {
        /// The whole list (the middle of a root rule row included).
        list,
        /// A root insertion zone or row strip: `insertionIndex` in the root list, 0 to n.
        rootInsertion,
        /// A group's row.
        groupHeader,
        /// An expanded group's block of rule rows, or the zone after its last rule.
        groupTail,
        /// A rule row inside an expanded group.
        groupRule,
    };

    Kind kind = Kind::list;
    int insertionIndex = 0;
    QUuid groupID;
    QUuid ruleID;

    static SidebarDropTarget list() { return {}; }
    static SidebarDropTarget rootInsertion(int index) { return {Kind::rootInsertion, index, {}, {}}; }
    static SidebarDropTarget groupHeader(const QUuid& group) { return {Kind::groupHeader, 0, group, {}}; }
    static SidebarDropTarget groupTail(const QUuid& group) { return {Kind::groupTail, 0, group, {}}; }
    static SidebarDropTarget groupRule(const QUuid& group, const QUuid& rule) {
        return {Kind::groupRule, 0, group, rule};
    }
    bool operator==(const SidebarDropTarget&) const = default;
};

/// Where the sidebar's usage events go: `AnalyticsTracker::track` without delay in the app.
using SidebarEventSink = std::function<void(AnalyticsEvent, std::optional<TelemetryProperties>)>;
SidebarEventSink sidebarEventsTo(AnalyticsTracker& tracker);

/// One row the list shows: a root rule, a group, or a rule of an expanded group.
struct SidebarRow {
    enum class Kind { rule, group };

    Kind kind = Kind::rule;
    QUuid id;
    /// For a rule row inside a group: that group.
    std::optional<QUuid> groupID;
    /// The position of the root entry this row belongs to.
    int rootIndex = 0;
    /// A rule's shown title (trimmed, "Rule" when blank); a group's title as stored.
    QString title;
    bool isRuleEnabled = true;
    std::optional<QString> invalidMessage;
    bool isActive = false;
    int ruleCount = 0;
    bool isExpanded = false;
    bool isRenaming = false;
    bool isDropTarget = false;
    bool isDragging = false;
    QMarginsF contentInsets;
    /// "automation.rule-row." or "automation.group-row." followed by the title.
    QString accessibilityIdentifier;

    bool operator==(const SidebarRow&) const = default;
};

/// The rules sidebar apart from any widget: the root list, the rows shown, which are active,
/// the incomplete markers, the placeholder and help tip, the rename state, and what every row,
/// header and footer action does (its state change, usage event and callback, in that order).
///
/// Inputs arrive from the workspace through the setters; `expandedGroupIDs` is a binding the
/// sidebar also writes (announced by `expandedGroupIDsChanged`). Every change that alters the
/// shown rows ends in `rowsChanged`. Main thread only; `settings` must outlive it.
class AutomationsSidebarModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString incompleteRuleMessage =
        QStringLiteral("This rule won\u2019t run until its incomplete items are fixed.");
    /// A valid rule whose trigger could not be armed: "This rule won’t run: " and why.
    static QString triggerFailureMessage(const QString& reason);
    static inline const QString dismissesHelpTipKey = QStringLiteral("dismissesSidebarHelpTip");

    AutomationsSidebarModel(AutomationsSidebarCallbacks callbacks, SidebarEventSink events,
                            Settings& settings, QObject* parent = nullptr);

    // Inputs.
    void setRules(std::vector<AutomationRule> rules);
    void setGroups(std::vector<RuleGroup> groups);
    void setExpandedGroupIDs(UuidSet ids);
    void setSelectedRuleID(std::optional<QUuid> id);
    void setContentMode(MainContentMode mode);
    void setValidationResults(std::unordered_map<UuidKey, RuleValidationResult> results);
    /// One rule's new version and validation result, the others unchanged: its row alone is
    /// made again, unless its place in the list changed. False, changing nothing, when the
    /// sidebar holds no rule of that identifier.
    bool updateRule(const AutomationRule& rule, std::optional<RuleValidationResult> result);
    /// Why each rule's trigger could not be armed (the provider's sentence), by rule.
    void setTriggerFailures(std::unordered_map<UuidKey, QString> reasons);

    const std::vector<AutomationRule>& rules() const { return m_rules; }
    const std::vector<RuleGroup>& groups() const { return m_groups; }
    const UuidSet& expandedGroupIDs() const { return m_expandedGroupIDs; }
    std::optional<QUuid> selectedRuleID() const { return m_selectedRuleID; }
    MainContentMode contentMode() const { return m_contentMode; }

    // Derived values.
    /// Root rules and groups by root order (absent counts as 0), then by identifier text.
    const std::vector<SidebarListItem>& rootListItems() const { return m_rootItems; }
    /// The rules of a group in their group order.
    std::vector<const AutomationRule*> rulesOfGroup(const QUuid& groupID) const;
    /// The rows the list shows, top to bottom.
    const std::vector<SidebarRow>& rows() const { return m_rows; }
    /// The row showing this rule or group, or -1.
    int rowIndex(const QUuid& id) const;
    std::optional<QString> invalidMessage(const QUuid& ruleID) const;
    bool isDraggingAnyItem() const { return m_draggingRuleID || m_draggingGroupID; }

    // The empty list and the help tip.
    /// "No Rules yet" under an empty list, unless the rules file could not be read: then there
    /// may be rules, only not shown.
    bool showsPlaceholder() const { return m_rootItems.empty() && !m_rulesUnread; }
    void setRulesUnread(bool unread);
    /// Distance of "No Rules yet" from the viewport's top.
    static qreal placeholderTopPadding(qreal viewportHeight) { return 0.28 * viewportHeight; }
    bool showsHelpTip(qreal viewportHeight) const;
    /// The list's bottom edge in the viewport, as the list last reported it.
    void setListBottomMaxY(qreal y);
    qreal listBottomMaxY() const { return m_listBottomMaxY; }
    bool dismissesHelpTip() const;
    /// "Got it".
    void dismissHelpTip();

    // Rename state: at most one row at a time.
    std::optional<QUuid> renamingRuleID() const { return m_renamingRuleID; }
    std::optional<QUuid> renamingGroupID() const { return m_renamingGroupID; }

    // Drag state; written by drag and drop.
    std::optional<QUuid> draggingRuleID() const { return m_draggingRuleID; }
    std::optional<QUuid> draggingGroupID() const { return m_draggingGroupID; }
    std::optional<QUuid> highlightedGroupID() const { return m_highlightedGroupID; }
    /// Whether the dragged rule is staged in the collapsed group whose row it is over: its own
    /// row is gone from the list until the drag leaves the group's row.
    bool holdsRuleInCollapsedGroup() const { return m_groupHoverStart.has_value(); }

    // Drag and drop. Every hover over a target stages its move at once through the structure
    // callbacks without commit; a drop anywhere in the list commits what was staged (one save, at
    // most one event); a cancelled drag puts back the places it started from. A rule taken into
    // a collapsed group by a hover over its row comes out again when the drag leaves the row. A
    // drag that ends with every rule and group where it started saves only what it put back.
    /// Whether the row can start a drag: root rows only while the root list holds two items.
    bool canDrag(const SidebarRow& row) const;
    /// Starts a drag of the rule or group; gives the text the drag carries.
    QString beginRuleDrag(const QUuid& ruleID);
    QString beginGroupDrag(const QUuid& groupID);
    void dragEntered(const SidebarDropTarget& target);
    void dragExited(const SidebarDropTarget& target);
    void dropPerformed(const SidebarDropTarget& target);
    /// The drag ended: when no drop on a target cleared it (released outside the list), commits
    /// what was staged and clears the drag.
    void dragEnded();
    /// The drag was cancelled (Escape): the staged moves are undone and the placements put back
    /// saved, nothing is reported, and the drag is cleared.
    void dragCancelled();
    /// Saves what the drag staged and reports it once.
    void commitPendingRuleStructureChanges();

    // Rule row actions.
    void selectRule(const QUuid& ruleID);
    void duplicateRule(const QUuid& ruleID);
    /// `wasEnabled`: the enablement the row showed when it was built.
    void toggleRuleEnabled(const QUuid& ruleID, bool wasEnabled);
    void beginRuleRename(const QUuid& ruleID);
    /// `title` is the trimmed, non-empty text of the rename field, passed on unchanged.
    void commitRuleRename(const QUuid& ruleID, const QString& title);
    void cancelRuleRename();
    void deleteRule(const QUuid& ruleID);
    void ruleContextMenuOpened(const QUuid& ruleID);
    /// The row's incomplete tooltip was shown: reported once per rule for the model's life.
    void markIncompleteTooltipPresented(const QUuid& ruleID);
    /// Moves the rule to the end of the group, committed at once, and reports the move.
    void addRuleToGroup(const QUuid& ruleID, const QUuid& groupID);
    /// "Sidebar - Move Rule" from one place to another (none: the root list).
    void trackRuleMove(const QUuid& ruleID, const std::optional<QUuid>& fromGroupID,
                       const std::optional<QUuid>& toGroupID);

    /// The rule row's context menu, its actions bound to this model.
    QList<FloatingContextMenuItem> ruleContextMenuItems(const QUuid& ruleID);
    /// The "Add to Group" submenu: every other group in root-list order, or "No Groups".
    QList<FloatingContextMenuItem> addToGroupMenuItems(const QUuid& ruleID);

    // Group row actions.
    void toggleGroupExpanded(const QUuid& groupID);
    void beginGroupRename(const QUuid& groupID);
    void commitGroupRename(const QUuid& groupID, const QString& title);
    void cancelGroupRename();
    void deleteGroup(const QUuid& groupID);
    void setGroupRulesEnabled(const QUuid& groupID, bool enabled);
    void groupContextMenuOpened(const QUuid& groupID);
    QList<FloatingContextMenuItem> groupContextMenuItems(const QUuid& groupID);

    // Header and footer.
    void clickAddRule();
    void clickAddGroup();
    void clickSettings();
    /// Reports the click; the caller then opens the gallery page.
    void clickRuleGallery();
    /// Reports the click; the feedback button then opens the mail.
    void clickFeedback();

signals:
    /// `onlyRow`: the one row that changed, every other row and the row count as they were;
    /// -1: any rows.
    void rowsChanged(int onlyRow = -1);
    void expandedGroupIDsChanged(const UuidSet& ids);
    void helpTipChanged();

private:
    /// Sorts the rules and groups (only they change the order), then rebuilds the rows.
    void resort();
    /// Rebuilds the rows from the sorted entries.
    void rebuild();
    void track(AnalyticsEvent event, std::optional<TelemetryProperties> properties = std::nullopt) const;
    void trackRule(AnalyticsEvent event, const QUuid& ruleID) const;
    void trackGroup(AnalyticsEvent event, const QUuid& groupID) const;
    const AutomationRule* findRule(const QUuid& ruleID) const;
    /// The rule's place in `m_rules`, -1 for none.
    int indexOfRule(const QUuid& ruleID) const;
    std::optional<QUuid> currentGroupOf(const QUuid& ruleID) const;
    /// Renumbers the root list in the given order (rules and groups by id) and forwards it.
    void handleReorderRootItems(const std::vector<std::pair<QUuid, bool>>& order, bool commit);
    void handleMoveRuleToRoot(const QUuid& ruleID, const std::optional<QUuid>& anchor, bool placeAfter,
                              bool commit);
    void handleMoveRuleToGroup(const QUuid& ruleID, const QUuid& groupID, const std::optional<QUuid>& anchor,
                               bool placeAfter, bool commit);
    /// Moves the root item `id` to `offset` (positions before the move) and forwards the order.
    void reorderRootItem(const QUuid& id, int offset);
    void clearDrag();
    /// Where every rule and group stands.
    struct Placements {
        UuidHash<RuleMetadata> rules;
        UuidHash<RuleGroupMetadata> groups;
    };
    Placements placements() const;
    /// The root list's identifiers in order, each group's followed by its rules' and a null one.
    std::vector<QUuid> listOrder() const;
    /// Notes where every rule and group stands as a drag begins.
    void recordDragStart();
    /// Puts back the placements the drag started from, saved, when it staged anything.
    void restoreDragStart();
    /// Takes the rule out of the collapsed group a hover staged it in, without a save.
    void releaseCollapsedGroup();
    SidebarRow ruleRow(const AutomationRule& rule, int rootIndex, std::optional<QUuid> groupID) const;
    /// Sets the rename state and rebuilds when it changed.
    void setRenaming(std::optional<QUuid> ruleID, std::optional<QUuid> groupID);

    AutomationsSidebarCallbacks m_callbacks;
    SidebarEventSink m_events;
    Settings& m_settings;

    std::vector<AutomationRule> m_rules;
    std::vector<RuleGroup> m_groups;
    UuidSet m_expandedGroupIDs;
    std::optional<QUuid> m_selectedRuleID;
    MainContentMode m_contentMode = MainContentMode::rules;
    std::unordered_map<UuidKey, RuleValidationResult> m_validationResults;
    std::unordered_map<UuidKey, QString> m_triggerFailures;

    std::optional<QUuid> m_draggingRuleID;
    std::optional<QUuid> m_draggingGroupID;
    std::optional<QUuid> m_draggingRuleOriginGroupID;
    bool m_hasPendingRuleStructureChange = false;
    /// Where every rule and group stood when the drag began, for a cancel, and their order.
    Placements m_dragStart;
    std::vector<QUuid> m_dragStartOrder;
    /// Where they stood before a hover took the rule into a collapsed group.
    std::optional<Placements> m_groupHoverStart;
    std::optional<QUuid> m_renamingRuleID;
    std::optional<QUuid> m_renamingGroupID;
    std::optional<QUuid> m_highlightedGroupID;
    std::optional<int> m_highlightedRootInsertionIndex;
    qreal m_listBottomMaxY = 0;
    bool m_rulesUnread = false;
    UuidSet m_trackedIncompleteTooltipRuleIDs;

    std::vector<SidebarListItem> m_rootItems;
    UuidHash<std::vector<const AutomationRule*>> m_rulesByGroup;
    std::vector<SidebarRow> m_rows;
    mutable UuidHash<int> m_rowIndexByID;
    mutable UuidHash<int> m_ruleIndexByID;
};

} // namespace mivo
