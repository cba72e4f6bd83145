#include "model/document/rule_navigation_ordering.h"
#include "model/rule_document_fixtures.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

AutomationRule rootRule(int id, std::optional<double> rootOrder, int createdAfter = 0) {
    AutomationRule result = rule(id);
    result.metadata.rootOrder = rootOrder;
    result.metadata.createdAt = at(createdAfter);
    return result;
}

AutomationRule groupRule(int id, int groupId, std::optional<double> groupOrder, int createdAfter = 0) {
    AutomationRule result = rootRule(id, 100, createdAfter); // a root order is ignored inside a group
    result.metadata.groupID = uuid(groupId);
    result.metadata.groupOrder = groupOrder;
    return result;
}

std::vector<int> ids(const std::vector<AutomationRule>& rules) {
    std::vector<int> result;
    for (const AutomationRule& rule : rules) {
        result.push_back(rule.id.toString().mid(25, 12).toInt());
    }
    return result;
}

} // namespace

TEST(RuleNavigationOrderingTest, OrdersRootEntriesAndGroupMembers) {
    const std::vector<AutomationRule> rules = {
        rootRule(3, std::nullopt),       // counts as 0
        rootRule(1, 0, 50),              // 0 as well: identifier text decides, not creation time
        groupRule(20, 90, 1, 10),        // group 90 at -1
        groupRule(21, 90, 1, 5),         // same group order: older first
        groupRule(22, 90, 1, 5),         // same order and time: identifier
        groupRule(23, 90, std::nullopt), // 0
        groupRule(30, 91, 0),            // group 91 at 1
        groupRule(40, 77, 0),            // missing group: left out
        rootRule(5, 2),
    };
    const std::vector<RuleGroup> groups = {group(91, 1), group(90, -1), group(92, 0)};
    const std::vector<int> expected = {23, 21, 22, 20, 1, 3, 30, 5};
    EXPECT_EQ(ids(RuleNavigationOrdering::orderedRules(rules, groups)), expected);

    std::vector<AutomationRule> reversed(rules.rbegin(), rules.rend());
    std::vector<RuleGroup> reversedGroups(groups.rbegin(), groups.rend());
    EXPECT_EQ(ids(RuleNavigationOrdering::orderedRules(reversed, reversedGroups)), expected);
    EXPECT_TRUE(RuleNavigationOrdering::orderedRules({}, groups).empty());
}

TEST(RuleNavigationOrderingTest, RulesAndGroupsShareTheTopLevel) {
    const AutomationRule zero = rootRule(5, std::nullopt);
    const RuleGroup before = group(4, 0);
    const RuleGroup after = group(6, 0);
    using Item = RuleNavigationOrdering::RootItem;
    EXPECT_TRUE(RuleNavigationOrdering::rootItemPrecedes(Item::group(before), Item::rule(zero)));
    EXPECT_TRUE(RuleNavigationOrdering::rootItemPrecedes(Item::rule(zero), Item::group(after)));
    EXPECT_TRUE(RuleNavigationOrdering::rootItemPrecedes(Item::group(group(9, -1)), Item::rule(zero)));
    EXPECT_TRUE(RuleNavigationOrdering::rootItemPrecedes(Item::rule(zero), Item::group(group(1, 1))));
    EXPECT_FALSE(RuleNavigationOrdering::rootItemPrecedes(Item::rule(zero), Item::rule(zero)));
}

TEST(RuleNavigationOrderingTest, AGroupListedTwiceStillGivesEachRuleOnce) {
    const std::vector<AutomationRule> rules = {groupRule(1, 9, 0)};
    EXPECT_EQ(ids(RuleNavigationOrdering::orderedRules(rules, {group(9), group(9)})), std::vector<int>{1});
}

TEST(RuleNavigationOrderingTest, EqualOrdersFallBackToTheIdentifiersText) {
    // In text order. Each field decides once; the variant bits (the first byte after the third
    // dash) must not decide before the fields that come earlier in the text.
    const QStringList texts = {
        QStringLiteral("00000000-0000-0000-C000-000000000000"),
        QStringLiteral("00000001-0000-0000-0000-000000000000"),
        QStringLiteral("0000000A-0000-0000-0000-000000000000"),
        QStringLiteral("7FFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"),
        QStringLiteral("80000000-0000-0000-0000-000000000000"),
        QStringLiteral("80000000-0009-0000-0000-000000000000"),
        QStringLiteral("80000000-000A-0000-0000-000000000000"),
        QStringLiteral("80000000-000A-F000-0000-000000000000"),
        QStringLiteral("80000000-000A-F000-8000-000000000000"),
        QStringLiteral("80000000-000A-F000-8000-00000000000F"),
        QStringLiteral("80000000-000A-F000-8000-000000000010"),
        QStringLiteral("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"),
    };
    std::vector<AutomationRule> atRoot;
    std::vector<AutomationRule> inGroup;
    for (qsizetype index = texts.size() - 1; index >= 0; --index) {
        AutomationRule made = rootRule(0, std::nullopt);
        made.id = QUuid::fromString(texts[index]);
        atRoot.push_back(made);
        made.metadata.groupID = uuid(9);
        inGroup.push_back(made);
    }
    const auto idTexts = [](const std::vector<AutomationRule>& rules) {
        QStringList result;
        for (const AutomationRule& rule : rules) {
            result.append(rule.id.toString(QUuid::WithoutBraces).toUpper());
        }
        return result;
    };
    EXPECT_EQ(idTexts(RuleNavigationOrdering::orderedRules(atRoot, {})), texts);
    EXPECT_EQ(idTexts(RuleNavigationOrdering::orderedRules(inGroup, {group(9)})), texts);
}

TEST(RuleNavigationOrderingTest, GroupMembersWithoutAValidCreationTimeComeFirst) {
    AutomationRule undated = groupRule(3, 9, 0);
    undated.metadata.createdAt = QDateTime();
    AutomationRule alsoUndated = undated;
    alsoUndated.id = uuid(2);
    AutomationRule elsewhere = groupRule(1, 9, 0, -3600);
    elsewhere.metadata.createdAt = elsewhere.metadata.createdAt.toOffsetFromUtc(5 * 3600);
    const std::vector<AutomationRule> rules = {groupRule(4, 9, 0), elsewhere, undated, alsoUndated};
    EXPECT_EQ(ids(RuleNavigationOrdering::orderedRules(rules, {group(9)})), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_TRUE(RuleNavigationOrdering::groupRulePrecedes(undated, elsewhere));
    EXPECT_FALSE(RuleNavigationOrdering::groupRulePrecedes(elsewhere, undated));
}
