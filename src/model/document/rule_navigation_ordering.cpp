#include "model/document/rule_navigation_ordering.h"

#include "model/json/json_coding.h"

#include <QHash>
#include <algorithm>
#include <compare>

namespace mivo {

namespace {

// Numeric order that is also a strict weak order when a NaN slips in, so sorting stays sound.
std::weak_ordering compareOrders(double a, double b) { return std::weak_order(a, b); }

} // namespace

const AutomationRule* RuleNavigationOrdering::RootItem::asRule() const {
    const auto* rule = std::get_if<const AutomationRule*>(&m_item);
    return rule ? *rule : nullptr;
}

const RuleGroup* RuleNavigationOrdering::RootItem::asGroup() const {
    const auto* group = std::get_if<const RuleGroup*>(&m_item);
    return group ? *group : nullptr;
}

QUuid RuleNavigationOrdering::RootItem::id() const { return asRule() ? asRule()->id : asGroup()->id; }

double RuleNavigationOrdering::RootItem::sortOrder() const {
    return asRule() ? asRule()->metadata.rootOrder.value_or(0) : asGroup()->metadata.rootOrder;
}

bool RuleNavigationOrdering::rootItemPrecedes(const RootItem& a, const RootItem& b) {
    if (const auto order = compareOrders(a.sortOrder(), b.sortOrder()); order != 0) {
        return order < 0;
    }
    return uuidText(a.id()) < uuidText(b.id());
}

bool RuleNavigationOrdering::groupRulePrecedes(const AutomationRule& a, const AutomationRule& b) {
    if (const auto order =
            compareOrders(a.metadata.groupOrder.value_or(0), b.metadata.groupOrder.value_or(0));
        order != 0) {
        return order < 0;
    }
    if (a.metadata.createdAt != b.metadata.createdAt) {
        return a.metadata.createdAt < b.metadata.createdAt;
    }
    return uuidText(a.id) < uuidText(b.id);
}

std::vector<AutomationRule> RuleNavigationOrdering::orderedRules(const std::vector<AutomationRule>& rules,
                                                                 const std::vector<RuleGroup>& groups) {
    std::vector<RootItem> rootItems;
    QHash<QUuid, std::vector<const AutomationRule*>> rulesByGroup;
    for (const AutomationRule& rule : rules) {
        if (rule.metadata.groupID) {
            rulesByGroup[*rule.metadata.groupID].push_back(&rule);
        } else {
            rootItems.push_back(RootItem::rule(rule));
        }
    }
    for (const RuleGroup& group : groups) {
        rootItems.push_back(RootItem::group(group));
    }
    std::stable_sort(rootItems.begin(), rootItems.end(), rootItemPrecedes);

    std::vector<AutomationRule> ordered;
    ordered.reserve(rules.size());
    for (const RootItem& item : rootItems) {
        if (const AutomationRule* rule = item.asRule()) {
            ordered.push_back(*rule);
            continue;
        }
        // Taken, so a group listed twice still gives each rule once.
        std::vector<const AutomationRule*> members = rulesByGroup.take(item.id());
        std::stable_sort(
            members.begin(), members.end(),
            [](const AutomationRule* a, const AutomationRule* b) { return groupRulePrecedes(*a, *b); });
        for (const AutomationRule* member : members) {
            ordered.push_back(*member);
        }
    }
    return ordered;
}

} // namespace mivo
