#include "store_test_support.h"
#include "support/task_helpers.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::validRule;

RuleValidationResult invalid() {
    return {{RuleValidationIssue::error(std::nullopt, std::nullopt, QStringLiteral("Add an action."))}};
}

class RuleRuntimeCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first fill of the permission cache is a change: it reloads the runtime once.
        test::runQueuedCalls();
        sim.clock.runDue();
        runtime.clearRecords();
    }
    /// All rules valid.
    RuleRuntimeCoordinator::ValidationResults valid(const std::vector<AutomationRule>& rules) {
        RuleRuntimeCoordinator::ValidationResults results;
        for (const auto& rule : rules) {
            results.insert(rule.id, {});
        }
        return results;
    }

    test::SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    test::FakeRuleRuntime runtime;
    RuleRuntimeCoordinator coordinator{runtime, permissions.cache(), sim.hub, sim.clock};
    std::vector<AutomationRule> rules{validRule(100), validRule(200)};
};

TEST_F(RuleRuntimeCoordinatorTest, HandOversOfOneTurnEndInTheNewestAndOnlyAChangedListIsHandedOver) {
    coordinator.update(rules, valid(rules));
    coordinator.update(rules, valid(rules));
    EXPECT_TRUE(runtime.handOvers.empty()) << "a hand-over starts on a later turn";
    sim.clock.runDue();
    ASSERT_EQ(runtime.handOvers.size(), 1u) << "the superseded one never ran";
    EXPECT_EQ(runtime.handOvers[0].rules, rules);
    EXPECT_FALSE(runtime.handOvers[0].editsOnly);
    const RuleStoreValidity everyRule{permissions.cache().signature(), {rules[0].id, rules[1].id}};
    EXPECT_EQ(runtime.handOvers[0].storeValidity, everyRule);
    EXPECT_FALSE(coordinator.requiresWholeList());

    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    EXPECT_EQ(runtime.handOvers.size(), 1u) << "the runtime holds this list already";

    std::vector<AutomationRule> retitled = rules;
    retitled[0].title = QStringLiteral("Renamed");
    coordinator.update(retitled, valid(retitled));
    sim.clock.runDue();
    ASSERT_EQ(runtime.handOvers.size(), 2u);
    EXPECT_EQ(runtime.handOvers[1].rules, retitled);
    EXPECT_TRUE(runtime.handOvers[1].validity.isEmpty());
    EXPECT_EQ(runtime.handOvers[1].storeValidity, everyRule);

    RuleRuntimeCoordinator::ValidationResults results = valid(retitled);
    results.insert(retitled[1].id, invalid());
    coordinator.update(retitled, results);
    sim.clock.runDue();
    ASSERT_EQ(runtime.handOvers.size(), 3u) << "a changed validity is handed over again";
    EXPECT_EQ(runtime.handOvers[2].storeValidity,
              (RuleStoreValidity{permissions.cache().signature(), {rules[0].id}}));
}

/// The start as the app runs it: the runtime's first reload waits for the first permission
/// refresh, and every permission notice has the store hand its rules over again.
TEST(RuleRuntimeCoordinatorStartTest, AnUnchangedStartReloadsOnceAndAPermissionChangeAgain) {
    test::SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    RuleSystemPermissionCache& cache = permissions.cache();
    test::FakeRuleRuntime runtime;
    runtime.firstPermissionRefresh = [&cache] {
        return cache.refreshAll();
    };
    runtime.permissionSignature = [&cache] {
        return cache.signature();
    };
    RuleRuntimeCoordinator coordinator{runtime, cache, sim.hub, sim.clock};
    const std::vector<AutomationRule> rules{validRule(100), validRule(200)};
    RuleRuntimeCoordinator::ValidationResults results;
    for (const auto& rule : rules) {
        results.insert(rule.id, {});
    }
    QObject context;
    int notices = 0;
    sim.hub.observe(RuleRuntimeCoordinator::kPermissionStateDidChangeNotification, &context,
                    [&](const QVariantMap&) {
                        ++notices;
                        coordinator.update(rules, results);
                    });
    const auto settle = [&] {
        for (int turn = 0; turn < 5; ++turn) {
            test::runQueuedCalls();
            sim.clock.runDue();
        }
    };

    test::TaskProbe<void> loading(coordinator.completeInitialLoad(rules, results));
    settle();
    ASSERT_TRUE(loading.done());
    EXPECT_GE(notices, 1) << "the first fill of the cache is a change";
    EXPECT_EQ(runtime.wholeLists(), test::RuleLists{rules});
    EXPECT_EQ(runtime.handOvers.size(), 1u);
    EXPECT_EQ(runtime.initialLoadNotifications, 1);

    const auto now = sim.probe.status(ProbedPermission::Accessibility);
    sim.probe.setStatus(ProbedPermission::Accessibility,
                        now == ProbedStatus::Allowed ? ProbedStatus::Denied : ProbedStatus::Allowed);
    cache.startFullRefresh();
    settle();
    ASSERT_EQ(runtime.handOvers.size(), 2u) << "a real change hands the rules over again";
    EXPECT_TRUE(runtime.handOvers[1].heldRules);
    EXPECT_EQ(runtime.loadedPermissions, cache.signature());
}

TEST_F(RuleRuntimeCoordinatorTest, ASingleRuleEditIsHandedOverAloneWithItsValidity) {
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    runtime.clearRecords();

    struct Case {
        const char* edit;
        AutomationRule rule;
        bool isValid;
    };
    AutomationRule disabled = rules[0];
    disabled.isEnabled = false;
    AutomationRule retitled = rules[0];
    retitled.title = QStringLiteral("Renamed");
    const std::vector<Case> cases{
        {"an action's parameter", test::withDelay(rules[0], 5), true},
        {"the title", retitled, true},
        {"switched off", disabled, true},
        {"switched on again", rules[0], true},
        {"became invalid", rules[0], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        runtime.clearRecords();
        std::vector<AutomationRule> all{c.rule, rules[1]};
        coordinator.updateRule(c.rule, all, c.isValid);
        sim.clock.runDue();
        EXPECT_EQ(runtime.clears, (std::vector<UuidSet>{{c.rule.id}}));
        ASSERT_EQ(runtime.handOvers.size(), 1u);
        EXPECT_TRUE(runtime.handOvers[0].editsOnly) << "the other rules are not walked";
        EXPECT_EQ(runtime.handOvers[0].rules, std::vector<AutomationRule>{c.rule});
        EXPECT_EQ(runtime.handOvers[0].validity, (UuidHash<bool>{{c.rule.id, c.isValid}}));
        EXPECT_EQ(runtime.handOvers[0].storeValidity, std::nullopt);
        EXPECT_EQ(runtime.current, all);
    }
}

TEST_F(RuleRuntimeCoordinatorTest,
       EditsHandedOverAloneIncludeThoseOfSupersededHandOversAndFallBackOnAReload) {
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    runtime.clearRecords();
    const AutomationRule first = test::withDelay(rules[0], 5);
    const AutomationRule second = test::withDelay(rules[1], 6);

    // Two edits in one turn: the newest hand-over carries both.
    coordinator.updateRule(first, {first, rules[1]}, true);
    coordinator.updateRule(second, {first, second}, false);
    sim.clock.runDue();
    ASSERT_EQ(runtime.handOvers.size(), 1u);
    EXPECT_TRUE(runtime.handOvers[0].editsOnly);
    std::vector<AutomationRule> handed = runtime.handOvers[0].rules;
    std::sort(handed.begin(), handed.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(handed, (std::vector<AutomationRule>{first, second}));
    EXPECT_EQ(runtime.handOvers[0].validity, (UuidHash<bool>{{first.id, true}, {second.id, false}}));
    EXPECT_EQ(runtime.current, (std::vector<AutomationRule>{first, second}));

    // A runtime that does not hold the edited rule is handed every rule.
    runtime.clearRecords();
    runtime.current.clear();
    const AutomationRule again = test::withDelay(first, 7);
    coordinator.updateRule(again, {again, second}, true);
    sim.clock.runDue();
    EXPECT_EQ(runtime.edits().size(), 1u);
    EXPECT_TRUE(coordinator.requiresWholeList());
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.wholeLists(), (test::RuleLists{{again, second}}));
    EXPECT_FALSE(coordinator.requiresWholeList());

    // A whole list owed (here: one never handed over, superseded in its turn) goes before edits
    // alone.
    runtime.clearRecords();
    std::vector<AutomationRule> retitled{again, second};
    retitled[1].title = QStringLiteral("Renamed");
    coordinator.update(retitled, valid(retitled));
    const AutomationRule last = test::withDelay(again, 8);
    coordinator.updateRule(last, {last, retitled[1]}, true);
    sim.clock.runDue();
    ASSERT_EQ(runtime.handOvers.size(), 1u);
    EXPECT_FALSE(runtime.handOvers[0].editsOnly);
    EXPECT_EQ(runtime.handOvers[0].rules, (std::vector<AutomationRule>{last, retitled[1]}));

    // An edit in a list where its rule moved, or of another length, hands that list over whole.
    for (const std::vector<AutomationRule>& list :
         {std::vector<AutomationRule>{retitled[1], last}, std::vector<AutomationRule>{last}}) {
        runtime.clearRecords();
        coordinator.updateRule(last, list, true);
        sim.clock.runDue();
        EXPECT_EQ(runtime.wholeLists(), test::RuleLists{list});
        EXPECT_TRUE(runtime.edits().empty());
    }
}

TEST_F(RuleRuntimeCoordinatorTest, AFailedHandOverIsFollowedByWholeListsUntilOneSucceeds) {
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    runtime.clearRecords();
    AutomationRule disabled = rules[0];
    disabled.isEnabled = false;
    AutomationRule renamed = disabled;
    renamed.title = QStringLiteral("Renamed");

    // A rename in the same turn supersedes the switch: the runtime gets the rule as it is now.
    coordinator.updateRule(disabled, {disabled, rules[1]}, true);
    coordinator.updateRule(renamed, {renamed, rules[1]}, true);
    sim.clock.runDue();
    ASSERT_EQ(runtime.handOvers.size(), 1u);
    EXPECT_EQ(runtime.edits().at(0).rules, std::vector<AutomationRule>{renamed});

    // An edit the runtime could not apply is followed by every rule, retried until it succeeds.
    runtime.clearRecords();
    runtime.answers = {false, false};
    coordinator.updateRule(rules[0], {rules[0], rules[1]}, true);
    sim.clock.runDue();
    ASSERT_EQ(runtime.edits().size(), 1u);
    EXPECT_TRUE(coordinator.requiresWholeList());
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.wholeLists(), test::RuleLists{rules});
    EXPECT_EQ(runtime.handOvers.back().storeValidity, std::nullopt)
        << "the other rules' results may be older than the permission states";
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.wholeLists().size(), 2u);
    EXPECT_FALSE(coordinator.requiresWholeList());
    EXPECT_EQ(runtime.edits().size(), 1u);

    // While a whole list is owed, an edit is handed over with every rule.
    runtime.clearRecords();
    runtime.answers = {false};
    coordinator.update({rules[1], rules[0]}, valid(rules));
    sim.clock.runDue();
    coordinator.updateRule(disabled, {rules[1], disabled}, true);
    sim.clock.runDue();
    EXPECT_TRUE(runtime.edits().empty());
    EXPECT_EQ(runtime.wholeLists(), (test::RuleLists{{rules[1], rules[0]}, {rules[1], disabled}}));
}

TEST_F(RuleRuntimeCoordinatorTest, ARetryHandsTheSameFindingsOver) {
    RuleRuntimeCoordinator::ValidationResults results = valid(rules);
    results.insert(rules[1].id, invalid());
    const RuleStoreValidity found{permissions.cache().signature(), {rules[0].id}};

    runtime.answers = {false};
    test::runTask(coordinator.completeInitialLoad(rules, results));
    sim.clock.advance(250ms);
    ASSERT_EQ(runtime.handOvers.size(), 2u);
    for (const test::FakeRuleRuntime::HandOver& handOver : runtime.handOvers) {
        EXPECT_EQ(handOver.rules, rules);
        EXPECT_EQ(handOver.storeValidity, found);
    }
}

/// The coordinators as the store has them: the validation sees each version of the rules first.
class RuleRuntimeCoordinatorSharingTest : public RuleRuntimeCoordinatorTest {
protected:
    void SetUp() override {
        RuleRuntimeCoordinatorTest::SetUp();
        coordinator.shareVersionsWith(&validation);
    }

    RuleShortcutCatalog shortcuts{sim.scripts, sim.clock, sim.hub};
    RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    RuleValidationCoordinator validation{RuleValidator{catalog}, permissions.cache(), shortcuts};
};

TEST_F(RuleRuntimeCoordinatorSharingTest, TheRuntimeGetsEachRuleAsItIsNowAndNoHandedOverVersionChanges) {
    const std::vector<AutomationRule> first = rules;
    validation.update(rules);
    test::runTask(coordinator.completeInitialLoad(rules, valid(rules)));
    ASSERT_EQ(runtime.sharedHandOvers.size(), 1u);
    const SharedAutomationRules held = runtime.sharedHandOvers[0];
    EXPECT_EQ(held[0], validation.validatedVersion(rules[0].id)) << "one copy for both coordinators";

    struct Case {
        const char* edit;
        std::function<void(AutomationRule&)> change;
        bool validatedFirst;
    };
    const std::vector<Case> cases{
        {"the title, validated", [](AutomationRule& rule) { rule.title = QStringLiteral("Renamed"); }, true},
        {"the title, not validated", [](AutomationRule& rule) { rule.title = QStringLiteral("Other"); },
         false},
        {"a parameter, validated", [](AutomationRule& rule) { rule = test::withDelay(rule, 5); }, true},
        {"a parameter, not validated", [](AutomationRule& rule) { rule = test::withDelay(rule, 7); }, false},
        {"switched off, validated", [](AutomationRule& rule) { rule.isEnabled = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        runtime.clearRecords();
        std::vector<AutomationRule> next = rules;
        c.change(next[0]);
        if (c.validatedFirst) {
            validation.update(next);
        }
        coordinator.update(next, valid(next));
        sim.clock.runDue();
        ASSERT_EQ(runtime.sharedHandOvers.size(), 1u);
        const SharedAutomationRules& given = runtime.sharedHandOvers[0];
        EXPECT_EQ(*given[0], next[0]) << "never an older version";
        if (c.validatedFirst) {
            EXPECT_EQ(given[0], validation.validatedVersion(next[0].id));
        }
        EXPECT_EQ(given[1], held[1]) << "the unchanged rule in the version the runtime holds";
        rules = std::move(next);
    }

    // A single-rule edit of the other rule, validated first as the store does: handed over
    // alone, in the validated version.
    runtime.clearRecords();
    AutomationRule edited = test::withDelay(rules[1], 9);
    validation.validate(edited);
    coordinator.updateRule(edited, {rules[0], edited}, true);
    sim.clock.runDue();
    ASSERT_EQ(runtime.sharedHandOvers.size(), 1u);
    EXPECT_EQ(runtime.sharedHandOvers[0], SharedAutomationRules{validation.validatedVersion(edited.id)});
    EXPECT_EQ(*runtime.sharedHandOvers[0][0], edited);

    EXPECT_EQ(*held[0], first[0]) << "a version handed over is never edited in place";
    EXPECT_EQ(*held[1], first[1]);
}

TEST_F(RuleRuntimeCoordinatorTest, ClearsTheStatusesOfChangedAndRemovedRulesOnly) {
    coordinator.update(rules, valid(rules));
    runtime.clearRecords();
    const std::vector<AutomationRule> next{test::withDelay(rules[0], 9), validRule(300)};
    coordinator.update(next, valid(next));
    EXPECT_EQ(runtime.clears, (std::vector<UuidSet>{{rules[0].id, rules[1].id, next[1].id}}));
    runtime.clearRecords();
    coordinator.update(next, valid(next));
    EXPECT_TRUE(runtime.clears.empty());
    // The single-rule hand-over of an edit that the whole list already carried comes late: a
    // run started in between keeps its status.
    coordinator.updateRule(next[0], next, true);
    sim.clock.runDue();
    EXPECT_TRUE(runtime.clears.empty());
    coordinator.updateRule(next[0], next, false);
    EXPECT_EQ(runtime.clears, (std::vector<UuidSet>{{next[0].id}})) << "its validity changed";
}

TEST_F(RuleRuntimeCoordinatorTest, AFailingHandOverIsRetriedUntilSupersededOrApplied) {
    runtime.answers = {false, false, false};
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.wholeLists().size(), 2u);
    const std::vector<AutomationRule> next{rules[1]};
    coordinator.update(next, valid(next));
    sim.clock.runDue();
    EXPECT_EQ(runtime.wholeLists().size(), 3u) << "the new list starts over at once";
    EXPECT_EQ(runtime.wholeLists().back(), next);
    sim.clock.advance(249ms);
    EXPECT_EQ(runtime.wholeLists().size(), 3u);
    sim.clock.advance(1ms);
    EXPECT_EQ(runtime.wholeLists().size(), 4u);
    EXPECT_EQ(runtime.wholeLists().back(), next);
    EXPECT_FALSE(coordinator.requiresWholeList());
    sim.clock.advance(1s);
    EXPECT_EQ(runtime.handOvers.size(), 4u);

    runtime.answers = {false, false};
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    runtime.stopping = true;
    sim.clock.advance(1s);
    EXPECT_EQ(runtime.handOvers.size(), 5u) << "no retry once the runtime is stopping";
}

TEST_F(RuleRuntimeCoordinatorTest, TheInitialLoadIsAnnouncedOnceAfterTheFirstSuccessfulReload) {
    runtime.answers = {false, false};
    test::TaskProbe<void> completing(coordinator.completeInitialLoad(rules, valid(rules)));
    EXPECT_TRUE(completing.done());
    EXPECT_EQ(runtime.initialLoadNotifications, 0);
    // An edit while the retries run: its own reload is the first to succeed.
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    EXPECT_EQ(runtime.initialLoadNotifications, 0);
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.handOvers.size(), 3u);
    EXPECT_EQ(runtime.initialLoadNotifications, 1);
    test::runTask(coordinator.handOverNow(rules, valid(rules)));
    EXPECT_EQ(runtime.initialLoadNotifications, 1);
}

TEST_F(RuleRuntimeCoordinatorTest, ABurstOfPermissionChangesReloadsTheRuntimesRulesOnce) {
    runtime.current = rules;
    test::NotificationCounter posted(sim.hub, RuleRuntimeCoordinator::kPermissionStateDidChangeNotification);
    for (int n = 0; n < 3; ++n) {
        sim.hub.post(RuleSystemPermissionCache::kDidChangeNotification);
    }
    sim.clock.runDue();
    test::runQueuedCalls();
    ASSERT_EQ(runtime.handOvers.size(), 1u);
    EXPECT_TRUE(runtime.handOvers[0].heldRules);
    EXPECT_EQ(runtime.wholeLists(), test::RuleLists{rules});
    EXPECT_EQ(posted.count(), 1);

    runtime.stopping = true;
    sim.hub.post(RuleSystemPermissionCache::kDidChangeNotification);
    sim.clock.runDue();
    EXPECT_EQ(runtime.handOvers.size(), 1u) << "a stopping runtime is left alone";
    EXPECT_EQ(posted.count(), 2);
}

TEST_F(RuleRuntimeCoordinatorTest, ShutdownEndsThePendingHandOver) {
    coordinator.update(rules, valid(rules));
    test::runTask(coordinator.shutdown());
    sim.clock.advance(1s);
    EXPECT_TRUE(runtime.handOvers.empty());
    EXPECT_EQ(runtime.shutdowns, 1);
}

} // namespace
} // namespace mivo
