// Drag and drop of the rules sidebar: the drag state, the drop targets and the handlers between
// them and the structure callbacks.

#include "model/json/json_coding.h"
#include "platform/uuid_key.h"
#include "ui/sidebar/automations_sidebar_model.h"

#include <algorithm>
#include <utility>

namespace mivo {
namespace {

std::optional<int> positionOf(const std::vector<SidebarListItem>& items, const QUuid& id) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const SidebarListItem& item) { return item.id() == id; });
    if (found == items.end()) {
        return std::nullopt;
    }
    return int(found - items.begin());
}

} // namespace

bool AutomationsSidebarModel::canDrag(const SidebarRow& row) const {
    return row.groupID.has_value() || m_rootItems.size() >= 2;
}

AutomationsSidebarModel::Placements AutomationsSidebarModel::placements() const {
    Placements noted;
    for (const AutomationRule& rule : m_rules) {
        noted.rules.insert(rule.id, rule.metadata);
    }
    for (const RuleGroup& group : m_groups) {
        noted.groups.insert(group.id, group.metadata);
    }
    return noted;
}

std::vector<QUuid> AutomationsSidebarModel::listOrder() const {
    std::vector<QUuid> order;
    order.reserve(m_rules.size() + 2 * m_groups.size());
    for (const SidebarListItem& item : m_rootItems) {
        order.push_back(item.id());
        if (!item.asGroup()) {
            continue;
        }
        if (const auto members = m_rulesByGroup.constFind(item.id()); members != m_rulesByGroup.cend()) {
            for (const AutomationRule* rule : *members) {
                order.push_back(rule->id);
            }
        }
        order.emplace_back();
    }
    return order;
}

void AutomationsSidebarModel::recordDragStart() {
    m_dragStart = placements();
    m_dragStartOrder = listOrder();
    m_groupHoverStart.reset();
}

void AutomationsSidebarModel::restoreDragStart() {
    if (m_hasPendingRuleStructureChange && m_callbacks.onRestoreRuleStructure) {
        // Taken out first: the callback's store change rebuilds this model.
        const Placements start = std::exchange(m_dragStart, {});
        m_callbacks.onRestoreRuleStructure(start.rules, start.groups, true);
    }
    m_draggingRuleOriginGroupID.reset();
    m_hasPendingRuleStructureChange = false;
}

void AutomationsSidebarModel::releaseCollapsedGroup() {
    if (!m_groupHoverStart) {
        return;
    }
    const Placements before = *std::exchange(m_groupHoverStart, std::nullopt);
    if (m_callbacks.onRestoreRuleStructure) {
        m_callbacks.onRestoreRuleStructure(before.rules, before.groups, false);
    }
}

QString AutomationsSidebarModel::beginRuleDrag(const QUuid& ruleID) {
    recordDragStart();
    m_draggingRuleOriginGroupID = currentGroupOf(ruleID);
    m_hasPendingRuleStructureChange = false;
    m_draggingRuleID = ruleID;
    m_draggingGroupID.reset();
    rebuild();
    return QStringLiteral("rule:") + uuidText(ruleID);
}

QString AutomationsSidebarModel::beginGroupDrag(const QUuid& groupID) {
    recordDragStart();
    m_draggingRuleOriginGroupID.reset();
    m_hasPendingRuleStructureChange = false;
    m_draggingRuleID.reset();
    m_draggingGroupID = groupID;
    rebuild();
    return QStringLiteral("group:") + uuidText(groupID);
}

void AutomationsSidebarModel::reorderRootItem(const QUuid& id, int offset) {
    const std::optional<int> from = positionOf(m_rootItems, id);
    if (!from) {
        return;
    }
    std::vector<std::pair<QUuid, bool>> order;
    for (const SidebarListItem& item : m_rootItems) {
        order.emplace_back(item.id(), item.asGroup() != nullptr);
    }
    const int destination = std::clamp(offset, 0, int(order.size()));
    const auto moved = order[size_t(*from)];
    // Offsets count positions before the move: a row moved down lands before the row that
    // stood at the offset.
    order.insert(order.begin() + destination, moved);
    order.erase(order.begin() + (destination <= *from ? *from + 1 : *from));
    handleReorderRootItems(order, false);
}

void AutomationsSidebarModel::handleReorderRootItems(const std::vector<std::pair<QUuid, bool>>& order,
                                                     bool commit) {
    UuidHash<double> ruleOrders;
    UuidHash<double> groupOrders;
    for (std::size_t position = 0; position < order.size(); ++position) {
        const auto& [id, isGroup] = order[position];
        (isGroup ? groupOrders : ruleOrders).insert(id, double(position + 1) * 100);
    }
    if (m_callbacks.onReorderRootItems) {
        m_callbacks.onReorderRootItems(ruleOrders, groupOrders, commit);
    }
    if (!commit) {
        m_hasPendingRuleStructureChange = true;
    } else if (m_draggingRuleID) {
        trackRule(AnalyticsEvent::sidebarReorderRule, *m_draggingRuleID);
    } else if (m_draggingGroupID) {
        trackGroup(AnalyticsEvent::sidebarReorderGroup, *m_draggingGroupID);
    }
}

void AutomationsSidebarModel::handleMoveRuleToRoot(const QUuid& ruleID, const std::optional<QUuid>& anchor,
                                                   bool placeAfter, bool commit) {
    const std::optional<QUuid> from = currentGroupOf(ruleID);
    if (m_callbacks.onMoveRuleToRoot) {
        m_callbacks.onMoveRuleToRoot(ruleID, anchor, placeAfter, commit);
    }
    if (!commit) {
        m_hasPendingRuleStructureChange = true;
        return;
    }
    trackRuleMove(ruleID, from, std::nullopt);
    m_draggingRuleOriginGroupID.reset();
}

void AutomationsSidebarModel::handleMoveRuleToGroup(const QUuid& ruleID, const QUuid& groupID,
                                                    const std::optional<QUuid>& anchor, bool placeAfter,
                                                    bool commit) {
    const std::optional<QUuid> from = currentGroupOf(ruleID);
    if (m_callbacks.onMoveRuleToGroup) {
        m_callbacks.onMoveRuleToGroup(ruleID, groupID, anchor, placeAfter, commit);
    }
    if (!commit) {
        m_hasPendingRuleStructureChange = true;
        return;
    }
    if (from == groupID) {
        trackRule(AnalyticsEvent::sidebarReorderRule, ruleID);
    } else {
        trackRuleMove(ruleID, from, groupID);
    }
    m_draggingRuleOriginGroupID.reset();
}

void AutomationsSidebarModel::commitPendingRuleStructureChanges() {
    const std::optional<QUuid> rule = m_draggingRuleID;
    const std::optional<QUuid> group = m_draggingGroupID;
    const std::optional<QUuid> origin = m_draggingRuleOriginGroupID;
    const std::optional<QUuid> destination = rule ? currentGroupOf(*rule) : std::nullopt;
    if (m_callbacks.onCommitPendingRuleStructureChanges) {
        m_callbacks.onCommitPendingRuleStructureChanges();
    }
    if (m_hasPendingRuleStructureChange) {
        if (rule) {
            if (origin == destination) {
                trackRule(AnalyticsEvent::sidebarReorderRule, *rule);
            } else {
                trackRuleMove(*rule, origin, destination);
            }
        } else if (group) {
            trackGroup(AnalyticsEvent::sidebarReorderGroup, *group);
        }
    }
    m_draggingRuleOriginGroupID.reset();
    m_hasPendingRuleStructureChange = false;
}

void AutomationsSidebarModel::clearDrag() {
    m_draggingRuleID.reset();
    m_draggingGroupID.reset();
    m_dragStart = {};
    m_dragStartOrder.clear();
    m_groupHoverStart.reset();
    rebuild();
}

void AutomationsSidebarModel::dragEntered(const SidebarDropTarget& target) {
    using Kind = SidebarDropTarget::Kind;
    const std::optional<QUuid> highlightBefore = m_highlightedGroupID;
    switch (target.kind) {
    case Kind::list:
        break;
    case Kind::rootInsertion: {
        const std::optional<QUuid> dragged = m_draggingGroupID ? m_draggingGroupID : m_draggingRuleID;
        if (!dragged) {
            break;
        }
        // No move where the item would land where it stands.
        const std::optional<int> position = positionOf(m_rootItems, *dragged);
        const bool noMove =
            position && (target.insertionIndex == *position || target.insertionIndex == *position + 1);
        m_highlightedRootInsertionIndex.reset();
        m_highlightedGroupID.reset();
        if (noMove) {
            break;
        }
        if (m_draggingGroupID || !currentGroupOf(*dragged)) {
            reorderRootItem(*dragged, target.insertionIndex);
        } else {
            const std::optional<QUuid> anchor =
                target.insertionIndex < int(m_rootItems.size())
                    ? std::optional(m_rootItems[size_t(target.insertionIndex)].id())
                    : std::nullopt;
            handleMoveRuleToRoot(*dragged, anchor, false, false);
        }
        break;
    }
    case Kind::groupHeader:
        if (m_draggingGroupID) {
            const std::optional<int> from = positionOf(m_rootItems, *m_draggingGroupID);
            const std::optional<int> to = positionOf(m_rootItems, target.groupID);
            if (from && to && *from != *to) {
                // Downwards it goes after the target group, upwards before it.
                reorderRootItem(*m_draggingGroupID, *from < *to ? *to + 1 : *to);
            }
        } else if (m_draggingRuleID && currentGroupOf(*m_draggingRuleID) != target.groupID) {
            m_highlightedGroupID = target.groupID;
            // In a collapsed group the rule leaves the list: noted, to come out when the drag
            // leaves the group's row without a drop.
            if (!m_expandedGroupIDs.contains(target.groupID)) {
                m_groupHoverStart = placements();
            }
            handleMoveRuleToGroup(*m_draggingRuleID, target.groupID, std::nullopt, false, false);
        }
        break;
    case Kind::groupTail:
        if (!m_draggingGroupID && m_draggingRuleID) {
            handleMoveRuleToGroup(*m_draggingRuleID, target.groupID, std::nullopt, false, false);
        }
        break;
    case Kind::groupRule: {
        if (m_draggingGroupID || !m_draggingRuleID || *m_draggingRuleID == target.ruleID) {
            break;
        }
        const QUuid dragged = *m_draggingRuleID;
        const bool alreadyInGroup = currentGroupOf(dragged) == target.groupID;
        // The group's rules by group order alone, equal orders in the order of the rules list.
        std::vector<const AutomationRule*> members;
        for (const AutomationRule& rule : m_rules) {
            if (rule.metadata.groupID == target.groupID) {
                members.push_back(&rule);
            }
        }
        std::stable_sort(members.begin(), members.end(),
                         [](const AutomationRule* a, const AutomationRule* b) {
                             return a->metadata.groupOrder.value_or(0) < b->metadata.groupOrder.value_or(0);
                         });
        auto indexOf = [&](const QUuid& id) {
            return std::find_if(members.begin(), members.end(),
                                [&](const AutomationRule* rule) { return rule->id == id; });
        };
        const auto draggedAt = indexOf(dragged);
        const auto targetAt = indexOf(target.ruleID);
        const bool placeAfter =
            alreadyInGroup && draggedAt != members.end() && targetAt != members.end() && draggedAt < targetAt;
        handleMoveRuleToGroup(dragged, target.groupID, target.ruleID, placeAfter, false);
        break;
    }
    }
    if (m_highlightedGroupID != highlightBefore) {
        rebuild();
    }
}

void AutomationsSidebarModel::dragExited(const SidebarDropTarget& target) {
    if (target.kind == SidebarDropTarget::Kind::rootInsertion &&
        m_highlightedRootInsertionIndex == target.insertionIndex) {
        m_highlightedRootInsertionIndex.reset();
    } else if (target.kind == SidebarDropTarget::Kind::groupHeader &&
               m_highlightedGroupID == target.groupID) {
        m_highlightedGroupID.reset();
        releaseCollapsedGroup();
        rebuild();
    }
}

void AutomationsSidebarModel::dropPerformed(const SidebarDropTarget& target) {
    // The list area (the middle of a root rule row included) takes a rule still in a group to
    // the end of the root list; whatever the hovers staged is committed there as on any target,
    // so the order the list shows is the one saved.
    if (target.kind == SidebarDropTarget::Kind::list && m_draggingRuleID &&
        currentGroupOf(*m_draggingRuleID)) {
        handleMoveRuleToRoot(*m_draggingRuleID, std::nullopt, false, false);
    }
    // A drop where nothing moves saves only the placements it puts back.
    if (listOrder() == m_dragStartOrder) {
        restoreDragStart();
    } else if (target.kind != SidebarDropTarget::Kind::list || m_hasPendingRuleStructureChange) {
        commitPendingRuleStructureChanges();
    }
    m_highlightedRootInsertionIndex.reset();
    m_highlightedGroupID.reset();
    clearDrag();
}

void AutomationsSidebarModel::dragEnded() {
    if (!m_draggingRuleID && !m_draggingGroupID) {
        return;
    }
    if (listOrder() == m_dragStartOrder) {
        restoreDragStart();
    } else {
        commitPendingRuleStructureChanges();
    }
    m_highlightedRootInsertionIndex.reset();
    m_highlightedGroupID.reset();
    clearDrag();
}

void AutomationsSidebarModel::dragCancelled() {
    if (!m_draggingRuleID && !m_draggingGroupID) {
        return;
    }
    restoreDragStart();
    m_highlightedRootInsertionIndex.reset();
    m_highlightedGroupID.reset();
    clearDrag();
}

} // namespace mivo
