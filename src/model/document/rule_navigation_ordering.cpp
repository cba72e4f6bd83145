#include "model/document/rule_navigation_ordering.h"

#include <QHash>
#include <algorithm>
#include <compare>
#include <cstring>

namespace mivo {

namespace {

// Numeric order that is also a strict weak order when a NaN slips in, so sorting stays sound.
std::weak_ordering compareOrders(double a, double b) { return std::weak_order(a, b); }

// The order of two identifiers' upper-case text, read from their fields: the text spells the
// fields out in this order at fixed widths, and its digits sort as their values do.
std::strong_ordering compareIDTexts(const QUuid& a, const QUuid& b) {
    if (a.data1 != b.data1) {
        return a.data1 <=> b.data1;
    }
    if (a.data2 != b.data2) {
        return a.data2 <=> b.data2;
    }
    if (a.data3 != b.data3) {
        return a.data3 <=> b.data3;
    }
    return std::memcmp(a.data4, b.data4, sizeof a.data4) <=> 0;
}

// A creation time as it compares: any invalid time before every valid one, valid ones by
// instant.
struct CreationKey {
    bool isValid = false;
    qint64 msecs = 0;

    explicit CreationKey(const QDateTime& time)
        : isValid(time.isValid())
        , msecs(isValid ? time.toMSecsSinceEpoch() : 0) {}
    std::strong_ordering operator<=>(const CreationKey&) const = default;
};

// What a top-level entry sorts by, read once per entry rather than once per comparison.
struct RootKey {
    double order;
    QUuid id;
    RuleNavigationOrdering::RootItem item;

    explicit RootKey(RuleNavigationOrdering::RootItem from)
        : order(from.sortOrder())
        , id(from.id())
        , item(from) {}
};

bool rootKeyPrecedes(const RootKey& a, const RootKey& b) {
    if (const auto order = compareOrders(a.order, b.order); order != 0) {
        return order < 0;
    }
    return compareIDTexts(a.id, b.id) < 0;
}

// What a group's rule sorts by, read once per rule.
struct MemberKey {
    double order;
    CreationKey created;
    const AutomationRule* rule;

    explicit MemberKey(const AutomationRule& from)
        : order(from.metadata.groupOrder.value_or(0))
        , created(from.metadata.createdAt)
        , rule(&from) {}
};

bool memberKeyPrecedes(const MemberKey& a, const MemberKey& b) {
    if (const auto order = compareOrders(a.order, b.order); order != 0) {
        return order < 0;
    }
    if (const auto created = a.created <=> b.created; created != 0) {
        return created < 0;
    }
    return compareIDTexts(a.rule->id, b.rule->id) < 0;
}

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
    return rootKeyPrecedes(RootKey(a), RootKey(b));
}

bool RuleNavigationOrdering::groupRulePrecedes(const AutomationRule& a, const AutomationRule& b) {
    return memberKeyPrecedes(MemberKey(a), MemberKey(b));
}

RuleNavigationOrdering::Structure RuleNavigationOrdering::structure(const std::vector<AutomationRule>& rules,
                                                                    const std::vector<RuleGroup>& groups) {
    // Each entry's keys are read once; the sorts compare numbers only.
    std::vector<RootKey> roots;
    roots.reserve(rules.size() + groups.size());
    UuidHash<std::vector<MemberKey>> members;
    for (const AutomationRule& rule : rules) {
        if (rule.metadata.groupID) {
            members[*rule.metadata.groupID].emplace_back(rule);
        } else {
            roots.emplace_back(RootItem::rule(rule));
        }
    }
    for (const RuleGroup& group : groups) {
        roots.emplace_back(RootItem::group(group));
    }
    std::stable_sort(roots.begin(), roots.end(), rootKeyPrecedes);

    Structure made;
    made.rootItems.reserve(roots.size());
    for (const RootKey& root : roots) {
        made.rootItems.push_back(root.item);
    }
    made.rulesByGroup.reserve(members.size());
    for (auto group = members.begin(); group != members.end(); ++group) {
        std::vector<MemberKey>& keys = group.value();
        std::stable_sort(keys.begin(), keys.end(), memberKeyPrecedes);
        std::vector<const AutomationRule*> sorted;
        sorted.reserve(keys.size());
        for (const MemberKey& key : keys) {
            sorted.push_back(key.rule);
        }
        made.rulesByGroup.insert(group.key(), std::move(sorted));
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
