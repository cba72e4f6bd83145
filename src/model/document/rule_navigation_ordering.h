#pragma once

#include "model/document/automation_rule.h"
#include "model/document/rule_group.h"
#include "platform/uuid_key.h"

#include <QHash>
#include <variant>
#include <vector>

namespace mivo {

/// The order in which rules are offered for navigation: top-level entries (rules without a
/// group, and groups) by their root order, and in each group's place its rules by their group
/// order. The orders themselves are assigned by the rule store.
class RuleNavigationOrdering final {
public:
    RuleNavigationOrdering() = delete;

    /// A top-level entry. Refers to the rule or group it was made from, which must outlive it.
    class RootItem final {
    public:
        static RootItem rule(const AutomationRule& rule) { return RootItem(&rule); }
        static RootItem group(const RuleGroup& group) { return RootItem(&group); }

        const AutomationRule* asRule() const;
        const RuleGroup* asGroup() const;
        QUuid id() const;
        /// A rule's root order (0 when absent) or the group's root order.
        double sortOrder() const;

    private:
        template <typename T>
        explicit RootItem(const T* item)
            : m_item(item) {}
        std::variant<const AutomationRule*, const RuleGroup*> m_item;
    };

    /// The top level sorted, and each group's rules sorted, by group id. Refers to `rules` and
    /// `groups`, which must outlive it.
    struct Structure {
        std::vector<RootItem> rootItems;
        UuidHash<std::vector<const AutomationRule*>> rulesByGroup;
    };
    static Structure structure(const std::vector<AutomationRule>& rules,
                               const std::vector<RuleGroup>& groups);

    /// Every rule reachable from the sidebar's top level, in navigation order. A rule that
    /// names a group not in `groups` is left out.
    static std::vector<AutomationRule> orderedRules(const std::vector<AutomationRule>& rules,
                                                    const std::vector<RuleGroup>& groups);
    /// By sort order, then by identifier text.
    static bool rootItemPrecedes(const RootItem& a, const RootItem& b);
    /// By group order (0 when absent), then creation time, then identifier text.
    static bool groupRulePrecedes(const AutomationRule& a, const AutomationRule& b);
};

} // namespace mivo
