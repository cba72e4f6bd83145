#include "store_test_support.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::uuid;
using test::validRule;

class RuleStoreEditingTest : public ::testing::Test {
protected:
    RuleStore& loaded(RuleFile file) { return harness.loaded(repository, std::move(file)); }
    RuleStore& store() { return harness.store(); }
    const AutomationRule& stored(const QUuid& id) { return *store().findRule(id); }
    void advance(Clock::Duration delta) { harness.advance(delta); }
    std::vector<QUuid> ruleIDs() {
        std::vector<QUuid> ids;
        for (const AutomationRule& rule : store().rules()) {
            ids.push_back(rule.id);
        }
        return ids;
    }
    std::vector<QUuid> rootIDs() {
        std::vector<QUuid> ids;
        for (const RootListEntry& entry : store().rootListEntries()) {
            ids.push_back(entry.id);
        }
        return ids;
    }

    test::MemoryRuleRepository repository;
    test::StoreHarness harness;
};

AutomationRule rootRule(int id, double order) {
    AutomationRule rule = validRule(id);
    rule.metadata.rootOrder = order;
    return rule;
}

AutomationRule groupedRule(int id, int group, double order) {
    AutomationRule rule = validRule(id);
    rule.metadata.groupID = uuid(group);
    rule.metadata.groupOrder = order;
    return rule;
}

TEST_F(RuleStoreEditingTest, RenamingAndSwitchingHandOnOnlyRealChanges) {
    RuleFile file;
    file.groups = {test::group(1, 300)};
    file.rules = {rootRule(100, 100), groupedRule(200, 1, 100), groupedRule(300, 1, 200)};
    loaded(file);
    const QUuid id = file.rules[0].id;
    const QDateTime before = stored(id).metadata.updatedAt;

    for (const QString& title : {QStringLiteral(" \n\t"), QStringLiteral(" Rule 100 "), QStringLiteral("")}) {
        EXPECT_FALSE(store().renameRule(id, title)) << title.toStdString();
    }
    EXPECT_FALSE(store().renameRule(uuid(999), QStringLiteral("Report")));
    advance(1s);
    EXPECT_TRUE(repository.saves.empty()) << "nothing is scheduled";
    EXPECT_FALSE(store().undo().canUndo(id));

    EXPECT_TRUE(store().renameRule(id, QStringLiteral(" Report \n")));
    EXPECT_EQ(stored(id).title, "Report");
    EXPECT_NE(stored(id).metadata.updatedAt, before);
    EXPECT_TRUE(store().undo().canUndo(id));
    advance(100ms + 400ms);
    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(repository.saves.back().rules[0].title, "Report");

    const QDateTime renamed = stored(id).metadata.updatedAt;
    store().undo().removeAllHistories();
    advance(2s);
    EXPECT_TRUE(store().setRuleEnabled(id, false));
    EXPECT_FALSE(store().setRuleEnabled(id, false));
    EXPECT_FALSE(stored(id).isEnabled);
    EXPECT_EQ(stored(id).metadata.updatedAt, renamed);
    EXPECT_FALSE(store().undo().canUndo(id));
    advance(100ms + 400ms);
    ASSERT_EQ(repository.saves.size(), 2u);
    EXPECT_FALSE(repository.saves.back().rules[0].isEnabled);

    EXPECT_EQ(store().setGroupRulesEnabled(uuid(1), true), std::vector<QUuid>{});
    EXPECT_EQ(store().setGroupRulesEnabled(uuid(1), false), (std::vector<QUuid>{uuid(200), uuid(300)}));
    EXPECT_FALSE(stored(id).isEnabled) << "the root rule stays as it was";
    EXPECT_EQ(store().setGroupRulesEnabled(uuid(1), false), std::vector<QUuid>{});
    advance(1s);
    ASSERT_EQ(repository.saves.size(), 3u);

    store().renameGroup(uuid(1), QStringLiteral(" Group 1 "));
    advance(1s);
    EXPECT_EQ(repository.saves.size(), 3u) << "the same title after trimming";
    store().renameGroup(uuid(1), QStringLiteral(" Mail "));
    EXPECT_EQ(store().groups()[0].title, "Mail");
    advance(1s);
    EXPECT_EQ(repository.saves.size(), 4u);
}

TEST_F(RuleStoreEditingTest, ADeletedRuleLeavesAtOnceAndComesBackUntilItIsCommitted) {
    RuleFile file;
    for (int n = 1; n <= 5; ++n) {
        file.rules.push_back(rootRule(n * 100, n * 100));
    }
    loaded(file);
    const QUuid third = file.rules[2].id;
    store().setSelectedRuleID(third);

    EXPECT_FALSE(store().deleteRule(uuid(999)));
    ASSERT_TRUE(store().deleteRule(third));
    EXPECT_EQ(store().rules().size(), 4u);
    EXPECT_EQ(store().selectedRuleID(), file.rules[3].id) << "the rule now at index 2";
    EXPECT_FALSE(store().validation().resultsByRuleID().contains(third));
    harness.sim.clock.runDue();
    ASSERT_FALSE(harness.runtime.wholeLists().empty());
    const auto handed = harness.runtime.wholeLists().back();
    EXPECT_TRUE(
        std::none_of(handed.begin(), handed.end(), [&](const auto& rule) { return rule.id == third; }));
    EXPECT_TRUE(repository.saves.empty()) << "a deletion saves nothing until committed";

    advance(3s);
    EXPECT_EQ(store().undoRuleDeletion(), third);
    EXPECT_EQ(store().rules(), file.rules) << "back as it was, at its index";
    EXPECT_EQ(store().selectedRuleID(), third);
    EXPECT_EQ(store().undoRuleDeletion(), std::nullopt);

    // A second deletion commits the first at once; its undo restores only the second.
    ASSERT_TRUE(store().deleteRule(file.rules[0].id));
    ASSERT_TRUE(store().deleteRule(file.rules[4].id));
    EXPECT_EQ(store().undoRuleDeletion(), file.rules[4].id);
    EXPECT_EQ(store().findRule(file.rules[0].id), nullptr);

    ASSERT_TRUE(store().deleteRule(third));
    advance(3499ms);
    EXPECT_TRUE(store().pendingRuleDeletion());
    advance(1ms);
    EXPECT_FALSE(store().pendingRuleDeletion());
    EXPECT_EQ(store().undoRuleDeletion(), std::nullopt);
    advance(400ms);
    ASSERT_FALSE(repository.saves.empty());
    const auto& saved = repository.saves.back().rules;
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_TRUE(std::none_of(saved.begin(), saved.end(), [&](const auto& rule) { return rule.id == third; }));
}

TEST_F(RuleStoreEditingTest, ADeletedGroupHandsItsRulesToTheRootListAndUndoRestoresOnlyThat) {
    // Root list X (100), group G (200) holding B, A, C, group H (300) holding R3, Y (400).
    RuleFile file;
    file.groups = {test::group(1, 200), test::group(2, 300)};
    file.rules = {rootRule(100, 100),      groupedRule(200, 1, 20), groupedRule(300, 1, 10),
                  groupedRule(400, 1, 30), groupedRule(500, 2, 10), rootRule(600, 400)};
    const QUuid x = uuid(100), a = uuid(200), b = uuid(300), c = uuid(400), r3 = uuid(500), y = uuid(600);
    loaded(file);

    // Whoever hears the change must already find the deletion the toast offers to undo.
    int announcements = 0;
    bool pendingWhenAnnounced = false;
    const QMetaObject::Connection listener = QObject::connect(&store(), &RuleStore::changed, [&] {
        ++announcements;
        pendingWhenAnnounced = store().pendingGroupDeletion().has_value();
    });
    store().deleteGroup(uuid(1));
    QObject::disconnect(listener);
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(pendingWhenAnnounced);
    EXPECT_EQ(rootIDs(), (std::vector<QUuid>{x, b, a, c, uuid(2), y}));
    std::vector<double> orders;
    for (const RootListEntry& entry : store().rootListEntries()) {
        orders.push_back(entry.rootOrder);
    }
    EXPECT_EQ(orders, (std::vector<double>{100, 200, 300, 400, 500, 600}));
    EXPECT_EQ(stored(a).metadata.updatedAt, file.rules[1].metadata.updatedAt);
    EXPECT_EQ(store().rules().size(), 6u) << "no rule is deleted";

    // Within the window: a new rule, a rename and a switch.
    const QUuid added = store().addRule();
    ASSERT_TRUE(store().renameRule(r3, QStringLiteral("Renamed")));
    ASSERT_TRUE(store().setRuleEnabled(y, false));
    store().undoGroupDeletion();

    EXPECT_EQ(store().groups(), file.groups);
    for (const AutomationRule& original : file.rules) {
        EXPECT_EQ(stored(original.id).metadata.groupID, original.metadata.groupID);
        EXPECT_EQ(stored(original.id).metadata.groupOrder, original.metadata.groupOrder);
        EXPECT_EQ(stored(original.id).metadata.rootOrder, original.metadata.rootOrder);
    }
    EXPECT_NE(store().findRule(added), nullptr);
    EXPECT_EQ(stored(r3).title, "Renamed");
    EXPECT_FALSE(stored(y).isEnabled);
    advance(4s);
    ASSERT_FALSE(repository.saves.empty());
    EXPECT_EQ(repository.saves.back().groups, file.groups);
}

TEST_F(RuleStoreEditingTest, MovesRenumberTheListsTheyTouch) {
    // Root list X (10), group G (20) holding A, B, Y (30); group H (40) holding C.
    RuleFile file;
    file.groups = {test::group(1, 20), test::group(2, 40)};
    file.rules = {rootRule(100, 10), groupedRule(200, 1, 5), groupedRule(300, 1, 7), rootRule(400, 30),
                  groupedRule(500, 2, 1)};
    const QUuid x = uuid(100), a = uuid(200), b = uuid(300), y = uuid(400), c = uuid(500);
    loaded(file);
    const auto rootOrders = [&] {
        std::vector<double> orders;
        for (const RootListEntry& entry : store().rootListEntries()) {
            orders.push_back(entry.rootOrder);
        }
        return orders;
    };

    struct Case {
        const char* name;
        std::optional<QUuid> target;
        bool after;
        std::vector<QUuid> root;
    };
    for (const Case& each : {Case{"before X", x, false, {a, x, uuid(1), y, uuid(2)}},
                             Case{"after G", uuid(1), true, {x, uuid(1), a, y, uuid(2)}},
                             Case{"no target", std::nullopt, false, {x, uuid(1), y, uuid(2), a}},
                             Case{"itself", a, false, {x, uuid(1), y, uuid(2), a}},
                             Case{"unknown", uuid(999), true, {x, uuid(1), y, uuid(2), a}}}) {
        SCOPED_TRACE(each.name);
        store().replaceContents(file, false);
        store().moveRuleToRoot(a, each.target, each.after, false);
        EXPECT_EQ(rootIDs(), each.root);
        EXPECT_EQ(rootOrders(), (std::vector<double>{100, 200, 300, 400, 500}));
        EXPECT_EQ(stored(a).metadata.groupID, std::nullopt);
        EXPECT_EQ(stored(a).metadata.groupOrder, std::nullopt);
        EXPECT_EQ(store().groupRuleIDs(uuid(1)), std::vector<QUuid>{b});
        EXPECT_EQ(stored(b).metadata.groupOrder, 100);
    }
    advance(1s);
    EXPECT_TRUE(repository.saves.empty()) << "staged moves save nothing";
    store().scheduleSave();
    advance(1s);
    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(repository.saves.back().rules, store().rules());

    store().replaceContents(file, false);
    store().moveRuleToGroup(y, uuid(1), a, true, true);
    EXPECT_EQ(store().groupRuleIDs(uuid(1)), (std::vector<QUuid>{a, y, b}));
    EXPECT_EQ(stored(y).metadata.rootOrder, std::nullopt);
    EXPECT_EQ(stored(b).metadata.groupOrder, 300);
    EXPECT_NE(stored(b).metadata.updatedAt, file.rules[2].metadata.updatedAt) << "the whole group is stamped";
    EXPECT_EQ(rootOrders(), (std::vector<double>{100, 200, 300}));

    store().moveRuleToGroup(c, uuid(1), std::nullopt, false, true);
    EXPECT_EQ(store().groupRuleIDs(uuid(1)), (std::vector<QUuid>{a, y, b, c}));
    EXPECT_EQ(store().groupRuleIDs(uuid(2)), std::vector<QUuid>{});
    const std::vector<AutomationRule> before = store().rules();
    store().moveRuleToGroup(c, uuid(999), std::nullopt, false, true);
    EXPECT_EQ(store().rules(), before) << "no such group: not even a stamp";

    // Orders for a grouped rule are ignored.
    store().reorderRootItems({{a, 5}, {x, 7}}, {{uuid(2), 9}});
    EXPECT_EQ(stored(a).metadata.rootOrder, std::nullopt);
    EXPECT_EQ(stored(x).metadata.rootOrder, 7);
    EXPECT_EQ(store().groups()[1].metadata.rootOrder, 9);
}

} // namespace
} // namespace mivo
