#include "engine/runtime/held_rules.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

AutomationRule heldRule(int n) {
    AutomationRule rule;
    rule.id =
        QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
    rule.title = QStringLiteral("Rule %1").arg(n);
    return rule;
}

SharedAutomationRule shared(AutomationRule rule) {
    return std::make_shared<const AutomationRule>(std::move(rule));
}

AutomationRule retitled(const SharedAutomationRule& rule) {
    AutomationRule copy = *rule;
    copy.title += QStringLiteral(" (edited)");
    return copy;
}

AutomationRule withOtherTree(const SharedAutomationRule& rule) {
    AutomationRule copy = *rule;
    copy.ruleData.kind = RuleNodeKind::trigger;
    return copy;
}

TEST(HeldRulesTest, TakingAWholeListNamesTheRulesThatChangedAndWhatTheyRun) {
    HeldRules held;
    const SharedAutomationRule a = shared(heldRule(1));
    const SharedAutomationRule b = shared(heldRule(2));

    HeldRulesChange change = held.take({a, b}, true);
    EXPECT_TRUE(change.idsChanged);
    EXPECT_EQ(change.kept, (UuidSet{a->id, b->id}));
    EXPECT_EQ(change.changed, (UuidSet{a->id, b->id}));
    EXPECT_EQ(change.executionChanged, (UuidSet{a->id, b->id}));

    // The same versions again: nothing is compared, nothing changed.
    change = held.take({a, b}, true);
    EXPECT_FALSE(change.idsChanged);
    EXPECT_TRUE(change.changed.isEmpty());
    EXPECT_TRUE(change.executionChanged.isEmpty());

    // A new title changes no run; a new tree does; without comparing fields only runs count.
    const SharedAutomationRule titled = shared(retitled(b));
    change = held.take({a, titled}, true);
    EXPECT_EQ(change.changed, UuidSet{b->id});
    EXPECT_TRUE(change.executionChanged.isEmpty());
    EXPECT_EQ(held.rule(b->id), titled);
    EXPECT_TRUE(change.triggersChanged.isEmpty());
    // Switched off, or on other root triggers while enabled, a rule is armed otherwise.
    AutomationRule off = *titled;
    off.isEnabled = false;
    AutomationRule otherTrigger = *titled;
    otherTrigger.ruleData.instances.push_back({});
    for (const AutomationRule& armedOtherwise : {off, otherTrigger}) {
        change = held.take({a, shared(armedOtherwise)}, true);
        EXPECT_EQ(change.triggersChanged, UuidSet{b->id});
        held.take({a, titled}, true);
    }
    const SharedAutomationRule rebuilt = shared(withOtherTree(titled));
    change = held.take({a, rebuilt}, false);
    EXPECT_TRUE(change.changed.isEmpty());
    EXPECT_EQ(change.executionChanged, UuidSet{b->id});

    // A rule gone: the ids changed, the rest moved up.
    change = held.take({rebuilt}, true);
    EXPECT_TRUE(change.idsChanged);
    EXPECT_EQ(change.kept, UuidSet{b->id});
    EXPECT_EQ(change.changed, UuidSet{a->id});
    EXPECT_EQ(change.executionChanged, UuidSet{a->id});
    EXPECT_FALSE(held.holds(a->id));
    EXPECT_EQ(held.positions(), (UuidHash<qsizetype>{{b->id, 0}}));
}

TEST(HeldRulesTest, EditedRulesTakeThePlacesOfTheirIdsOrNothingIsTaken) {
    HeldRules held;
    const SharedAutomationRule a = shared(heldRule(1));
    const SharedAutomationRule b = shared(heldRule(2));
    const SharedAutomationRule c = shared(heldRule(3));
    held.take({a, b, c}, false);

    const SharedAutomationRule edited = shared(withOtherTree(b));
    std::optional<HeldRulesChange> change = held.takeEdited({edited});
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->editsOnly);
    EXPECT_FALSE(change->idsChanged);
    EXPECT_EQ(change->changed, UuidSet{b->id});
    EXPECT_EQ(change->executionChanged, UuidSet{b->id});
    EXPECT_EQ(held.rules(), (SharedAutomationRules{a, edited, c}));
    EXPECT_EQ(held.rule(b->id), edited);

    // An id not held, or held twice, takes nothing.
    EXPECT_FALSE(held.takeEdited({edited, shared(heldRule(4))}));
    EXPECT_EQ(held.rules(), (SharedAutomationRules{a, edited, c}));
    const SharedAutomationRule twin = shared(retitled(a));
    held.take({a, twin}, false);
    EXPECT_FALSE(held.takeEdited({shared(withOtherTree(a))}));
    EXPECT_FALSE(held.with({twin}));
    EXPECT_EQ(held.rule(a->id), a) << "the first rule of an id stands for it";
}

} // namespace
} // namespace mivo::test
