#include "store/rule_store.h"

#include <algorithm>

namespace mivo {

namespace {

double orderAt(std::size_t position) { return double(position + 1) * RuleStore::kOrderStep; }

/// Where an item goes among `count` others: before the target, after it with `after`, at the
/// end without a target or when the target is not there.
template <typename Matches>
std::size_t insertionPosition(std::size_t count, const std::optional<QUuid>& target, bool after,
                              Matches matches) {
    if (!target) {
        return count;
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (matches(k, *target)) {
            return std::min(after ? k + 1 : k, count);
        }
    }
    return count;
}

} // namespace

void RuleStore::scheduleSave() {
    m_persistence->scheduleSave([this] { return currentFile(); }, false);
}

void RuleStore::reorderRootItems(const UuidHash<double>& ruleOrders, const UuidHash<double>& groupOrders) {
    for (AutomationRule& rule : m_rules) {
        if (const auto order = ruleOrders.constFind(rule.id);
            !rule.metadata.groupID && order != ruleOrders.cend()) {
            rule.metadata.rootOrder = *order;
        }
    }
    for (RuleGroup& group : m_groups) {
        if (const auto order = groupOrders.constFind(group.id); order != groupOrders.cend()) {
            group.metadata.rootOrder = *order;
        }
    }
    // Observers hear of it even when nothing matched.
    emit changed();
}

void RuleStore::restoreStructure(const UuidHash<RuleMetadata>& rules,
                                 const UuidHash<RuleGroupMetadata>& groups) {
    for (AutomationRule& rule : m_rules) {
        if (const auto metadata = rules.constFind(rule.id); metadata != rules.cend()) {
            rule.metadata = *metadata;
        }
    }
    for (RuleGroup& group : m_groups) {
        if (const auto metadata = groups.constFind(group.id); metadata != groups.cend()) {
            group.metadata = *metadata;
        }
    }
    emit changed();
}

void RuleStore::applyRootOrder(const std::vector<RootListEntry>& entries) {
    UuidHash<double> ruleOrders;
    UuidHash<double> groupOrders;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        (entries[k].kind == RootListEntry::Kind::rule ? ruleOrders : groupOrders)
            .insert(entries[k].id, orderAt(k));
    }
    reorderRootItems(ruleOrders, groupOrders);
}

void RuleStore::applyGroupOrder(const QUuid& groupID, const std::vector<QUuid>& ruleIDs) {
    UuidHash<double> orders;
    for (std::size_t k = 0; k < ruleIDs.size(); ++k) {
        orders.insert(ruleIDs[k], orderAt(k));
    }
    for (AutomationRule& rule : m_rules) {
        if (const auto order = orders.constFind(rule.id); order != orders.cend()) {
            rule.metadata.groupID = groupID;
            rule.metadata.groupOrder = *order;
            rule.metadata.rootOrder.reset();
            rule.metadata.markUpdated(m_clock);
        }
    }
    emit changed();
}

void RuleStore::moveRuleToRoot(const QUuid& ruleID, const std::optional<QUuid>& target, bool after,
                               bool persist) {
    const auto index = indexOf(ruleID);
    if (!index) {
        return;
    }
    const std::optional<QUuid> previousGroup = m_rules[*index].metadata.groupID;
    std::vector<RootListEntry> entries = rootListEntries(ruleID);
    const std::size_t position = insertionPosition(
        entries.size(), target, after, [&](std::size_t k, const QUuid& id) { return entries[k].id == id; });
    entries.insert(entries.begin() + std::ptrdiff_t(position), RootListEntry::rule(ruleID, 0));
    if (previousGroup) {
        applyGroupOrder(*previousGroup, groupRuleIDs(*previousGroup, ruleID));
    }
    RuleMetadata& metadata = m_rules[*index].metadata;
    metadata.groupID.reset();
    metadata.groupOrder.reset();
    metadata.markUpdated(m_clock);
    applyRootOrder(entries);
    if (persist) {
        scheduleSave();
    }
}

void RuleStore::moveRuleToGroup(const QUuid& ruleID, const QUuid& groupID, const std::optional<QUuid>& target,
                                bool after, bool persist) {
    const auto index = indexOf(ruleID);
    if (!index ||
        std::none_of(m_groups.begin(), m_groups.end(), [&](const RuleGroup& g) { return g.id == groupID; })) {
        return;
    }
    const std::optional<QUuid> previousGroup = m_rules[*index].metadata.groupID;
    std::vector<QUuid> members = groupRuleIDs(groupID, ruleID);
    const std::size_t position = insertionPosition(
        members.size(), target, after, [&](std::size_t k, const QUuid& id) { return members[k] == id; });
    members.insert(members.begin() + std::ptrdiff_t(position), ruleID);
    if (!previousGroup) {
        applyRootOrder(rootListEntries(ruleID));
    } else if (*previousGroup != groupID) {
        applyGroupOrder(*previousGroup, groupRuleIDs(*previousGroup, ruleID));
    }
    applyGroupOrder(groupID, members);
    if (persist) {
        scheduleSave();
    }
}

void RuleStore::dissolveGroup(const QUuid& groupID) {
    const std::vector<RootListEntry> rootList = rootListEntries();
    const std::vector<QUuid> members = groupRuleIDs(groupID);
    std::erase_if(m_groups, [&](const RuleGroup& group) { return group.id == groupID; });
    std::vector<RootListEntry> entries;
    for (const RootListEntry& entry : rootList) {
        if (entry.kind == RootListEntry::Kind::group && entry.id == groupID) {
            for (const QUuid& member : members) {
                entries.push_back(RootListEntry::rule(member, 0));
            }
        } else {
            entries.push_back(entry);
        }
    }
    UuidHash<double> ruleOrders;
    UuidHash<double> groupOrders;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        (entries[k].kind == RootListEntry::Kind::rule ? ruleOrders : groupOrders)
            .insert(entries[k].id, orderAt(k));
    }
    for (AutomationRule& rule : m_rules) {
        if (rule.metadata.groupID == groupID) {
            rule.metadata.groupID.reset();
            rule.metadata.groupOrder.reset();
        }
        if (const auto order = ruleOrders.constFind(rule.id); order != ruleOrders.cend()) {
            rule.metadata.rootOrder = *order;
        }
    }
    for (RuleGroup& group : m_groups) {
        if (const auto order = groupOrders.constFind(group.id); order != groupOrders.cend()) {
            group.metadata.rootOrder = *order;
        }
    }
}

} // namespace mivo
