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

RuleNavigationOrdering::Structure RuleNavigationOrdering::structure(const std::vector<AutomationRule>& rules,
                                                                    const std::vector<RuleGroup>& groups) {
    Structure made;
    for (const AutomationRule& rule : rules) {
        if (rule.metadata.groupID) {
            made.rulesByGroup[*rule.metadata.groupID].push_back(&rule);
        } else {
            made.rootItems.push_back(RootItem::rule(rule));
        }
    }
    for (const RuleGroup& group : groups) {
        made.rootItems.push_back(RootItem::group(group));
    }
    std::stable_sort(made.rootItems.begin(), made.rootItems.end(), rootItemPrecedes);
    for (auto& members : made.rulesByGroup) {
        std::stable_sort(
            members.begin(), members.end(),
            [](const AutomationRule* a, const AutomationRule* b) { return groupRulePrecedes(*a, *b); });
    }
    return made;
}

std::vector<AutomationRule> RuleNavigationOrdering::orderedRules(const std::vector<AutomationRule>& rules,
                                                                 const std::vector<RuleGroup>& groups) {
    Structure sorted = structure(rules, groups);
    std::vector<AutomationRule> ordered;
    ordered.reserve(rules.size());
    for (const RootItem& item : sorted.rootItems) {
        if (const AutomationRule* rule = item.asRule()) {
            ordered.push_back(*rule);
            continue;
        }
        // Taken, so a group listed twice still gives each rule once.
        for (const AutomationRule* member : sorted.rulesByGroup.take(item.id())) {
            ordered.push_back(*member);
        }
    }
    return ordered;
}

} // namespace mivo
