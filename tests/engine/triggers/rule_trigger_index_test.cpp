#include "engine/triggers/rule_trigger_index.h"
#include "model/catalog/trigger_keys.h"
#include "trigger_test_catalog.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

namespace mivo {
using namespace Qt::StringLiterals;
namespace {

using V = RuleComponentValue;

class RuleTriggerIndexTest : public ::testing::Test {
protected:
    static AutomationRule rule(std::vector<RuleComponentInstance> triggers, bool enabled = true) {
        AutomationRule made;
        made.id = QUuid::createUuid();
        made.isEnabled = enabled;
        made.ruleData.id = QUuid::createUuid();
        made.ruleData.kind = RuleNodeKind::trigger;
        made.ruleData.instances = std::move(triggers);
        return made;
    }
    static RuleComponentInstance hotkeyLike(const char* x) {
        return test::TriggerTestCatalog::instance(QStringLiteral("trigger.test.xw"),
                                                  {{"x", V::string(QString::fromLatin1(x))}});
    }
    static RuleComponentInstance shell() {
        return test::TriggerTestCatalog::instance(TriggerKeys::scriptShell);
    }
    RuleTriggerSubscriptionKey keyOf(const RuleComponentInstance& instance) {
        return *RuleTriggerIndex::subscriptionKey(instance, fixture.catalog);
    }
    static QList<QUuid> idsOf(const QList<AutomationRule>& rules) {
        QList<QUuid> ids;
        for (const AutomationRule& r : rules) {
            ids.append(r.id);
        }
        return ids;
    }
    static RuleTriggerEvent scriptEvent(const RuleTriggerSubscriptionKey& key, std::optional<V> parameter) {
        RuleTriggerEvent event{key.componentKey, key, {}, {}, {}};
        if (parameter) {
            event.payload.values.insert_or_assign(QStringLiteral("trigger.script.shell.parameter"),
                                                  *parameter);
        }
        return event;
    }

    test::TriggerTestCatalog fixture;
};

TEST_F(RuleTriggerIndexTest, RulesWithEqualTriggersShareOneKeyInRuleOrder) {
    const AutomationRule first = rule({hotkeyLike("k"), hotkeyLike("k")});
    const AutomationRule unusable =
        rule({test::TriggerTestCatalog::instance(QStringLiteral("trigger.test.retired")),
              test::TriggerTestCatalog::instance(QStringLiteral("trigger.test.nowhere"))});
    const AutomationRule second = rule({hotkeyLike("k"), hotkeyLike("j")});
    const auto index = RuleTriggerIndex::build({first, unusable, second}, fixture.catalog);

    EXPECT_EQ(index.ruleIDsBySubscriptionKey.size(), 2);
    EXPECT_EQ(index.ruleIDsBySubscriptionKey.value(keyOf(hotkeyLike("k"))), (QList{first.id, second.id}));
    EXPECT_EQ(index.rulesByID.size(), 3);
    EXPECT_TRUE(index.subscriptionKeys(unusable.id).isEmpty());
    EXPECT_EQ(index.subscriptionKeys(second.id),
              (RuleTriggerSubscriptionKeySet{keyOf(hotkeyLike("k")), keyOf(hotkeyLike("j"))}));
    RuleTriggerEvent event{keyOf(hotkeyLike("k")).componentKey, keyOf(hotkeyLike("k")), {}, {}, {}};
    EXPECT_EQ(idsOf(index.rules(event)), (QList{first.id, second.id}));
    EXPECT_TRUE(RuleTriggerIndex{}.rules(event).isEmpty());
}

TEST_F(RuleTriggerIndexTest, ManyRulesUnderOneKeyAreListedInTimeThatGrowsWithTheirCount) {
    // 20,000 shell-script rules share one key: looking each up in that key's list would take
    // 200 million comparisons (seconds); asking each rule's own keys takes a blink.
    std::vector<std::shared_ptr<const AutomationRule>> rules;
    for (int i = 0; i < 20000; ++i) {
        rules.push_back(std::make_shared<const AutomationRule>(rule({shell(), shell()})));
    }
    QElapsedTimer timer;
    timer.start();
    const auto index = RuleTriggerIndex::build(rules, fixture.catalog);
    EXPECT_LT(timer.elapsed(), 4000);
    const QList<QUuid> listed = index.ruleIDsBySubscriptionKey.value(keyOf(shell()));
    ASSERT_EQ(listed.size(), 20000);
    EXPECT_EQ(listed.front(), rules.front()->id);
    EXPECT_EQ(listed.back(), rules.back()->id);
    EXPECT_EQ(index.subscriptionKeysByRuleID.value(rules[7]->id),
              QList<RuleTriggerSubscriptionKey>{keyOf(shell())});
}

TEST_F(RuleTriggerIndexTest, AScriptEventMayNameTheOneRuleItIsFor) {
    const AutomationRule armed = rule({shell()});
    const AutomationRule other = rule({shell()});
    const AutomationRule elsewhere = rule({hotkeyLike("k")});
    const auto index = RuleTriggerIndex::build({armed, other, elsewhere}, fixture.catalog);
    const auto key = keyOf(shell());
    const auto named = [](const QUuid& id, const char* around) {
        return V::string(QString::fromLatin1(around).arg(id.toString(QUuid::WithoutBraces).toLower()));
    };
    struct Case {
        const char* name;
        std::optional<V> parameter;
        QList<QUuid> expected;
    };
    const std::vector<Case> cases = {
        {"armed id", named(armed.id, " %1\n"), {armed.id}},
        {"armed under another key", named(elsewhere.id, "%1"), {}},
        {"not armed", named(QUuid::createUuid(), "%1"), {}},
        {"empty", V::string(QString()), {armed.id, other.id}},
        {"a title", V::string(QStringLiteral("Morning")), {armed.id, other.id}},
        {"braced id", V::string(armed.id.toString()), {armed.id, other.id}},
        {"not a text", V::integer(7), {armed.id, other.id}},
        {"absent", std::nullopt, {armed.id, other.id}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(index.rules(scriptEvent(key, c.parameter))), c.expected);
    }
}

TEST_F(RuleTriggerIndexTest, UpdatesPlaceARuleInTheRuntimeOrder) {
    const AutomationRule first = rule({hotkeyLike("k")});
    const AutomationRule middle = rule({hotkeyLike("j")});
    const AutomationRule last = rule({hotkeyLike("k")});
    auto index = RuleTriggerIndex::build({first, middle, last}, fixture.catalog);
    const QList<QUuid> order{first.id, middle.id, last.id};
    const auto k = keyOf(hotkeyLike("k"));

    AutomationRule moved = middle;
    moved.ruleData.instances = {hotkeyLike("k")};
    index.update(moved, moved.id, true, order, fixture.catalog);
    EXPECT_EQ(index.ruleIDsBySubscriptionKey.value(k), order);
    EXPECT_FALSE(index.ruleIDsBySubscriptionKey.contains(keyOf(hotkeyLike("j"))));

    index.update(moved, moved.id, true, {}, fixture.catalog);
    EXPECT_EQ(index.ruleIDsBySubscriptionKey.value(k), (QList{first.id, last.id, middle.id}));

    AutomationRule disabled = first;
    disabled.isEnabled = false;
    index.update(disabled, first.id, true, order, fixture.catalog);
    index.update(last, last.id, false, order, fixture.catalog);
    EXPECT_EQ(index.ruleIDsBySubscriptionKey.value(k), QList{middle.id});
    EXPECT_FALSE(index.rulesByID.contains(first.id));
    index.update(std::nullopt, middle.id, true, order, fixture.catalog);
    EXPECT_TRUE(index.ruleIDsBySubscriptionKey.isEmpty());
    EXPECT_TRUE(index.allSubscriptionKeys().isEmpty());
}

TEST_F(RuleTriggerIndexTest, ARuleListsTheKeysItListensUnderAfterEveryUpdate) {
    const auto k = keyOf(hotkeyLike("k"));
    const auto j = keyOf(hotkeyLike("j"));
    const AutomationRule both = rule({hotkeyLike("k"), hotkeyLike("j"), hotkeyLike("k")});
    const AutomationRule other = rule({hotkeyLike("k")});
    auto index = RuleTriggerIndex::build({both, other}, fixture.catalog);
    const QList<QUuid> order{both.id, other.id};
    AutomationRule onlyJ = both;
    onlyJ.ruleData.instances = {hotkeyLike("j")};
    AutomationRule disabled = other;
    disabled.isEnabled = false;

    struct Step {
        const char* name;
        std::function<void()> change;
        RuleTriggerSubscriptionKeySet bothKeys;
        RuleTriggerSubscriptionKeySet otherKeys;
    };
    const std::vector<Step> steps{
        {"built", [] {}, {k, j}, {k}},
        {"one trigger left", [&] { index.update(onlyJ, both.id, true, order, fixture.catalog); }, {j}, {k}},
        {"disabled", [&] { index.update(disabled, other.id, true, order, fixture.catalog); }, {j}, {}},
        {"invalid", [&] { index.update(both, both.id, false, order, fixture.catalog); }, {}, {}},
        {"back", [&] { index.update(both, both.id, true, order, fixture.catalog); }, {k, j}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(index.subscriptionKeys(both.id), step.bothKeys);
        EXPECT_EQ(index.subscriptionKeys(other.id), step.otherKeys);
        // Every key lists exactly the rules that list it.
        for (auto it = index.ruleIDsBySubscriptionKey.cbegin(); it != index.ruleIDsBySubscriptionKey.cend();
             ++it) {
            for (const QUuid& id : *it) {
                EXPECT_TRUE(index.subscriptionKeys(id).contains(it.key()));
            }
        }
        EXPECT_EQ(index.allSubscriptionKeys(), step.bothKeys + step.otherKeys);
    }
}

TEST_F(RuleTriggerIndexTest, AnUpdateNamesTheComponentsThatGainedOrLostAKey) {
    const RuleComponentKey hotkeys = keyOf(hotkeyLike("k")).componentKey;
    const RuleComponentKey scripts = keyOf(shell()).componentKey;
    AutomationRule first = rule({hotkeyLike("k")});
    const AutomationRule second = rule({hotkeyLike("k")});
    auto index = RuleTriggerIndex::build({first, second}, fixture.catalog);
    const QList<QUuid> order{first.id, second.id};
    const auto withTriggers = [&](std::vector<RuleComponentInstance> triggers) {
        AutomationRule changed = first;
        changed.ruleData.instances = std::move(triggers);
        return changed;
    };
    AutomationRule disabled = withTriggers({hotkeyLike("j"), shell()});
    disabled.isEnabled = false;

    struct Step {
        const char* name;
        std::function<QSet<RuleComponentKey>()> change;
        QSet<RuleComponentKey> touched;
    };
    const std::vector<Step> steps{
        {"a key no rule had",
         [&] {
             return index.update(withTriggers({hotkeyLike("k"), hotkeyLike("j")}), first.id, true, order,
                                 fixture.catalog);
         },
         {hotkeys}},
        {"a key another rule keeps",
         [&] {
             return index.update(withTriggers({hotkeyLike("j")}), first.id, true, order, fixture.catalog);
         },
         {}},
        {"another component",
         [&] {
             return index.update(withTriggers({hotkeyLike("j"), shell()}), first.id, true, order,
                                 fixture.catalog);
         },
         {scripts}},
        {"unchanged",
         [&] {
             return index.update(withTriggers({hotkeyLike("j"), shell()}), first.id, true, order,
                                 fixture.catalog);
         },
         {}},
        {"disabled: its last keys go",
         [&] { return index.update(disabled, first.id, true, order, fixture.catalog); },
         {hotkeys, scripts}},
        {"the other rule gone",
         [&] { return index.update(std::nullopt, second.id, true, order, fixture.catalog); },
         {hotkeys}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.change(), step.touched);
    }
    index = RuleTriggerIndex::build({first, second, rule({shell()})}, fixture.catalog);
    EXPECT_EQ(index.subscriptionKeysOf({hotkeys}), (RuleTriggerSubscriptionKeySet{keyOf(hotkeyLike("k"))}));
    EXPECT_EQ(index.ruleIDsListeningThrough({hotkeys}), (UuidSet{first.id, second.id}));
}

} // namespace
} // namespace mivo
