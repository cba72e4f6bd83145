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
    EXPECT_TRUE(runtime.reloads.empty()) << "a hand-over starts on a later turn";
    sim.clock.runDue();
    ASSERT_EQ(runtime.reloads.size(), 1u) << "the superseded one never ran, the reload stayed owed";
    EXPECT_EQ(runtime.reloads[0], rules);
    EXPECT_FALSE(coordinator.requiresRuntimeReload());

    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    EXPECT_EQ(runtime.reloads.size(), 1u);
    EXPECT_TRUE(runtime.changes.empty()) << "the runtime holds this list already";

    std::vector<AutomationRule> retitled = rules;
    retitled[0].title = QStringLiteral("Renamed");
    coordinator.update(retitled, valid(retitled));
    sim.clock.runDue();
    EXPECT_EQ(runtime.reloads.size(), 1u);
    ASSERT_EQ(runtime.changes.size(), 1u);
    EXPECT_EQ(runtime.changes[0].rules, retitled);
    EXPECT_TRUE(runtime.changes[0].validity.isEmpty());

    RuleRuntimeCoordinator::ValidationResults results = valid(retitled);
    results.insert(retitled[1].id, invalid());
    coordinator.update(retitled, results);
    sim.clock.runDue();
    EXPECT_EQ(runtime.changes.size(), 2u) << "a changed validity is handed over again";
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
    EXPECT_EQ(runtime.reloads, test::RuleLists{rules});
    EXPECT_TRUE(runtime.changes.empty());
    EXPECT_EQ(runtime.initialLoadNotifications, 1);

    const auto now = sim.probe.status(ProbedPermission::Accessibility);
    sim.probe.setStatus(ProbedPermission::Accessibility,
                        now == ProbedStatus::Allowed ? ProbedStatus::Denied : ProbedStatus::Allowed);
    cache.startFullRefresh();
    settle();
    EXPECT_EQ(runtime.reloads.size(), 2u) << "a real change reloads";
    EXPECT_EQ(runtime.loadedPermissions, cache.signature());
    EXPECT_TRUE(runtime.changes.empty());
}

TEST_F(RuleRuntimeCoordinatorTest, ASingleRuleEditReArmsTheRuleOnlyWhenItsSubscriptionChanged) {
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    runtime.clearRecords();

    struct Case {
        const char* edit;
        AutomationRule rule;
        bool isValid;
        bool rearms;
    };
    AutomationRule disabled = rules[0];
    disabled.isEnabled = false;
    AutomationRule retitled = rules[0];
    retitled.title = QStringLiteral("Renamed");
    const std::vector<Case> cases{
        {"an action's parameter", test::withDelay(rules[0], 5), true, false},
        {"the title", retitled, true, false},
        {"switched off", disabled, true, true},
        {"switched on again", rules[0], true, true},
        {"became invalid", rules[0], false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        runtime.clearRecords();
        std::vector<AutomationRule> all{c.rule, rules[1]};
        coordinator.updateRule(c.rule, all, c.isValid);
        sim.clock.runDue();
        EXPECT_EQ(runtime.clears, (std::vector<QSet<QUuid>>{{c.rule.id}}));
        EXPECT_TRUE(runtime.reloads.empty()) << "the other rules stay armed as they are";
        const std::vector<test::FakeRuleRuntime::Change>& handedOver =
            c.rearms ? runtime.rearms : runtime.changes;
        EXPECT_TRUE((c.rearms ? runtime.changes : runtime.rearms).empty());
        ASSERT_EQ(handedOver.size(), 1u);
        EXPECT_EQ(handedOver[0].rules, std::vector<AutomationRule>{c.rule}) << "the edited rule alone";
        EXPECT_EQ(handedOver[0].validity, (QHash<QUuid, bool>{{c.rule.id, c.isValid}}));
        EXPECT_EQ(runtime.current, all);
        EXPECT_FALSE(coordinator.requiresRuleRearm());
    }
}

TEST_F(RuleRuntimeCoordinatorTest,
       EditsHandedOverAloneIncludeThoseOfSupersededHandOversAndFallBackOnAReload) {
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    runtime.clearRecords();
    const AutomationRule first = test::withDelay(rules[0], 5);
    const AutomationRule second = test::withDelay(rules[1], 6);

    // Two edits in one turn (the second one re-arms, as it makes its rule invalid): the newest
    // hand-over carries both.
    coordinator.updateRule(first, {first, rules[1]}, true);
    coordinator.updateRule(second, {first, second}, false);
    sim.clock.runDue();
    EXPECT_TRUE(runtime.changes.empty());
    ASSERT_EQ(runtime.rearms.size(), 1u);
    std::vector<AutomationRule> handed = runtime.rearms[0].rules;
    std::sort(handed.begin(), handed.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(handed, (std::vector<AutomationRule>{first, second}));
    EXPECT_EQ(runtime.rearms[0].validity, (QHash<QUuid, bool>{{first.id, true}, {second.id, false}}));
    EXPECT_EQ(runtime.current, (std::vector<AutomationRule>{first, second}));

    // A runtime that does not hold the edited rule takes every rule in a reload.
    runtime.clearRecords();
    runtime.current.clear();
    const AutomationRule again = test::withDelay(first, 7);
    coordinator.updateRule(again, {again, second}, true);
    sim.clock.runDue();
    EXPECT_EQ(runtime.changes.size(), 1u);
    EXPECT_TRUE(coordinator.requiresRuntimeReload());
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.reloads, (test::RuleLists{{again, second}}));
    EXPECT_FALSE(coordinator.requiresRuntimeReload());

    // A whole list owed (here: one never handed over, superseded in its turn) goes before edits
    // alone.
    runtime.clearRecords();
    std::vector<AutomationRule> retitled{again, second};
    retitled[1].title = QStringLiteral("Renamed");
    coordinator.update(retitled, valid(retitled));
    const AutomationRule last = test::withDelay(again, 8);
    coordinator.updateRule(last, {last, retitled[1]}, true);
    sim.clock.runDue();
    ASSERT_EQ(runtime.changes.size(), 1u);
    EXPECT_EQ(runtime.changes[0].rules, (std::vector<AutomationRule>{last, retitled[1]}));

    // An edit in a list where its rule moved, or of another length, hands that list over whole.
    for (const std::vector<AutomationRule>& list :
         {std::vector<AutomationRule>{retitled[1], last}, std::vector<AutomationRule>{last}}) {
        runtime.clearRecords();
        coordinator.updateRule(last, list, true);
        sim.clock.runDue();
        ASSERT_EQ(runtime.changes.size() + runtime.reloads.size(), 1u);
        EXPECT_EQ(runtime.changes.empty() ? runtime.reloads[0] : runtime.changes[0].rules, list);
    }
}

TEST_F(RuleRuntimeCoordinatorTest, AReArmingStaysOwedUntilOneSucceedsAndAFailedOneIsFollowedByReloads) {
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    runtime.clearRecords();
    AutomationRule disabled = rules[0];
    disabled.isEnabled = false;
    AutomationRule renamed = disabled;
    renamed.title = QStringLiteral("Renamed");

    // A rename in the same turn supersedes the switch, and still re-arms.
    coordinator.updateRule(disabled, {disabled, rules[1]}, true);
    coordinator.updateRule(renamed, {renamed, rules[1]}, true);
    sim.clock.runDue();
    ASSERT_EQ(runtime.rearms.size(), 1u);
    EXPECT_EQ(runtime.rearms[0].rules, std::vector<AutomationRule>{renamed});
    EXPECT_TRUE(runtime.changes.empty());

    // A re-arming the runtime could not apply is followed by a reload, retried until it succeeds.
    runtime.clearRecords();
    runtime.rearmAnswers = {false};
    runtime.reloadAnswers = {false};
    coordinator.updateRule(rules[0], {rules[0], rules[1]}, true);
    sim.clock.runDue();
    ASSERT_EQ(runtime.rearms.size(), 1u);
    EXPECT_TRUE(coordinator.requiresRuntimeReload());
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.reloads, test::RuleLists{rules});
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.reloads.size(), 2u);
    EXPECT_FALSE(coordinator.requiresRuntimeReload());
    EXPECT_FALSE(coordinator.requiresRuleRearm());
    EXPECT_EQ(runtime.rearms.size(), 1u);

    // While a reload is owed, a switch waits for it rather than re-arming alone.
    runtime.clearRecords();
    runtime.reloadAnswers = {false};
    coordinator.update({rules[1], rules[0]}, valid(rules));
    sim.clock.runDue();
    coordinator.updateRule(disabled, {rules[1], disabled}, true);
    sim.clock.runDue();
    EXPECT_TRUE(runtime.rearms.empty());
    EXPECT_EQ(runtime.reloads.size(), 2u);
}

TEST_F(RuleRuntimeCoordinatorTest, AWholeListHandOverReloadsOnlyWhenWhatTheRuntimeRunsChanged) {
    struct Case {
        const char* edit;
        std::vector<AutomationRule> rules;
        bool reloads;
    };
    const auto edited = [&](const std::function<void(AutomationRule&)>& edit) {
        std::vector<AutomationRule> next = rules;
        edit(next[0]);
        return next;
    };
    const std::vector<Case> cases{
        {"the title", edited([](AutomationRule& rule) { rule.title = QStringLiteral("Renamed"); }), false},
        {"the metadata", edited([](AutomationRule& rule) { rule.metadata.rootOrder = 4.0; }), false},
        {"switched off", edited([](AutomationRule& rule) { rule.isEnabled = false; }), true},
        {"the start behaviour",
         edited([](AutomationRule& rule) { rule.startBehavior = RuleStartBehavior::askBeforeRunning; }),
         true},
        {"the notification behaviour", edited([](AutomationRule& rule) {
             rule.notificationBehavior = RuleNotificationBehavior::showNotifications;
         }),
         true},
        {"an action's parameter", {test::withDelay(rules[0], 5), rules[1]}, true},
        {"the order", {rules[1], rules[0]}, true},
        {"a rule gone", {rules[0]}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        coordinator.update(rules, valid(rules));
        sim.clock.runDue();
        runtime.clearRecords();
        coordinator.update(c.rules, valid(c.rules));
        sim.clock.runDue();
        EXPECT_EQ(runtime.reloads.size(), c.reloads ? 1u : 0u);
        EXPECT_EQ(runtime.changes.size(), c.reloads ? 0u : 1u);
    }
}

TEST_F(RuleRuntimeCoordinatorTest, OnlyAWholeListReloadCarriesTheStoresValidity) {
    RuleRuntimeCoordinator::ValidationResults results = valid(rules);
    results.insert(rules[1].id, invalid());
    const RuleStoreValidity found{permissions.cache().signature(), {rules[0].id}};

    runtime.reloadAnswers = {false};
    test::runTask(coordinator.completeInitialLoad(rules, results));
    sim.clock.advance(250ms);
    ASSERT_EQ(runtime.reloads.size(), 2u);
    EXPECT_EQ(runtime.reloadValidities, (std::vector<std::optional<RuleStoreValidity>>{found, found}))
        << "the retry hands the same findings over";

    // After a single-rule edit the other rules' results may be older than the permissions: a
    // reload that it falls back on validates them itself.
    runtime.clearRecords();
    runtime.rearmAnswers = {false};
    AutomationRule disabled = rules[0];
    disabled.isEnabled = false;
    coordinator.updateRule(disabled, {disabled, rules[1]}, true);
    sim.clock.runDue();
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.rearms.size(), 1u);
    EXPECT_EQ(runtime.reloadValidities, (std::vector<std::optional<RuleStoreValidity>>{std::nullopt}));

    runtime.clearRecords();
    coordinator.update(rules, results);
    sim.clock.runDue();
    EXPECT_EQ(runtime.reloadValidities, (std::vector<std::optional<RuleStoreValidity>>{found}));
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
    EXPECT_EQ(runtime.clears, (std::vector<QSet<QUuid>>{{rules[0].id, rules[1].id, next[1].id}}));
    runtime.clearRecords();
    coordinator.update(next, valid(next));
    EXPECT_TRUE(runtime.clears.empty());
    // The single-rule hand-over of an edit that the whole list already carried comes late: a
    // run started in between keeps its status.
    coordinator.updateRule(next[0], next, true);
    sim.clock.runDue();
    EXPECT_TRUE(runtime.clears.empty());
    coordinator.updateRule(next[0], next, false);
    EXPECT_EQ(runtime.clears, (std::vector<QSet<QUuid>>{{next[0].id}})) << "its validity changed";
}

TEST_F(RuleRuntimeCoordinatorTest, AFailingReloadIsRetriedUntilSupersededOrApplied) {
    runtime.reloadAnswers = {false, false, false};
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.reloads.size(), 2u);
    const std::vector<AutomationRule> next{rules[1]};
    coordinator.update(next, valid(next));
    sim.clock.runDue();
    EXPECT_EQ(runtime.reloads.size(), 3u) << "the new list starts over at once";
    EXPECT_EQ(runtime.reloads.back(), next);
    sim.clock.advance(249ms);
    EXPECT_EQ(runtime.reloads.size(), 3u);
    sim.clock.advance(1ms);
    EXPECT_EQ(runtime.reloads.size(), 4u);
    EXPECT_EQ(runtime.reloads.back(), next);
    EXPECT_FALSE(coordinator.requiresRuntimeReload());
    sim.clock.advance(1s);
    EXPECT_EQ(runtime.reloads.size(), 4u);

    runtime.reloadAnswers = {false, false};
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    runtime.stopping = true;
    sim.clock.advance(1s);
    EXPECT_EQ(runtime.reloads.size(), 5u) << "no retry once the runtime is stopping";
}

TEST_F(RuleRuntimeCoordinatorTest, TheInitialLoadIsAnnouncedOnceAfterTheFirstSuccessfulReload) {
    runtime.reloadAnswers = {false, false};
    test::TaskProbe<void> completing(coordinator.completeInitialLoad(rules, valid(rules)));
    EXPECT_TRUE(completing.done());
    EXPECT_EQ(runtime.initialLoadNotifications, 0);
    // An edit while the retries run: its own reload is the first to succeed.
    coordinator.update(rules, valid(rules));
    sim.clock.runDue();
    EXPECT_EQ(runtime.initialLoadNotifications, 0);
    sim.clock.advance(250ms);
    EXPECT_EQ(runtime.reloads.size(), 3u);
    EXPECT_EQ(runtime.initialLoadNotifications, 1);
    test::runTask(coordinator.reloadNow(rules, valid(rules)));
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
    EXPECT_EQ(runtime.reloads, test::RuleLists{rules});
    EXPECT_EQ(posted.count(), 1);

    runtime.stopping = true;
    sim.hub.post(RuleSystemPermissionCache::kDidChangeNotification);
    sim.clock.runDue();
    EXPECT_EQ(runtime.reloads.size(), 1u) << "a stopping runtime is left alone";
    EXPECT_EQ(posted.count(), 2);
}

TEST_F(RuleRuntimeCoordinatorTest, ShutdownEndsThePendingHandOver) {
    coordinator.update(rules, valid(rules));
    test::runTask(coordinator.shutdown());
    sim.clock.advance(1s);
    EXPECT_TRUE(runtime.reloads.empty());
    EXPECT_EQ(runtime.shutdowns, 1);
}

} // namespace
} // namespace mivo
