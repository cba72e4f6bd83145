#include "model/catalog/trigger_keys.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "model/document/rule_repository_error.h"
#include "model/json/json_coding.h"
#include "store_test_support.h"
#include "support/task_helpers.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using Status = RulePersistenceCoordinator::Status;
using test::uuid;
using test::validRule;

class RuleStoreTest : public ::testing::Test {
protected:
    /// A store loaded with `file`.
    RuleStore& loaded(RuleFile file) { return harness.loaded(repository, std::move(file)); }
    RuleStore& store() { return harness.store(); }
    test::FakeRuleRuntime& runtime() { return harness.runtime; }
    void advance(Clock::Duration delta) { harness.advance(delta); }

    // Before the harness: the store it holds uses the repository.
    test::MemoryRuleRepository repository;
    test::StoreHarness harness;
};

RuleFile twoRules() {
    RuleFile file;
    file.rules = {validRule(100), validRule(200)};
    file.rules[0].metadata.rootOrder = 100;
    file.rules[1].metadata.rootOrder = 200;
    return file;
}

TEST_F(RuleStoreTest, TheLoadRestoresTheStoredSelectionOrTheFirstRuleInSidebarOrder) {
    // Root list: [empty group E (10), group G (20) with B then C, root rule A (30)].
    RuleFile file;
    file.groups = {test::group(1, 10), test::group(2, 20)};
    AutomationRule a = validRule(100);
    a.metadata.rootOrder = 30;
    AutomationRule c = validRule(300);
    c.metadata.groupID = uuid(2);
    c.metadata.groupOrder = 2;
    AutomationRule b = validRule(200);
    b.metadata.groupID = uuid(2);
    b.metadata.groupOrder = 1;
    file.rules = {a, c, b};
    RuleFile orphans;
    orphans.rules = {c, b};

    struct Case {
        const char* name;
        std::optional<QString> stored;
        RuleFile file;
        std::optional<QUuid> selected;
    };
    const std::vector<Case> cases{
        {"a grouped rule, in lower case", uuidText(c.id).toLower(), file, c.id},
        {"no rule's id", uuidText(uuid(999)), file, b.id},
        {"not an id", QStringLiteral("rule 100"), file, b.id},
        {"nothing stored", std::nullopt, file, b.id},
        {"every group missing", std::nullopt, orphans, c.id},
        {"no rules", uuidText(a.id), RuleFile{}, std::nullopt},
    };
    loaded({});
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        if (each.stored) {
            harness.sim.settings.setValue(RuleStore::kLastSelectedRuleIDKey, *each.stored);
        } else {
            harness.sim.settings.remove(RuleStore::kLastSelectedRuleIDKey);
        }
        store().replaceContents(each.file, false);
        EXPECT_EQ(store().selectedRuleID(), each.selected);
        EXPECT_EQ(harness.sim.settings.value(RuleStore::kLastSelectedRuleIDKey),
                  each.selected ? std::optional<QVariant>(uuidText(*each.selected)) : std::nullopt);
    }
}

TEST_F(RuleStoreTest, OverlappingLoadsReadTheFileOnceAndArmTheRuntime) {
    repository.stored.file = twoRules();
    repository.loadGate.emplace();
    harness.makeStore(repository);
    test::TaskProbe<void> first(store().performInitialLoad());
    test::TaskProbe<void> second(store().performInitialLoad());
    EXPECT_EQ(store().loadState(), RuleStore::LoadState::loading);
    repository.loadGate->set();
    EXPECT_TRUE(first.done() && second.done());
    EXPECT_EQ(repository.loads, 1);
    EXPECT_EQ(store().loadState(), RuleStore::LoadState::loaded);
    EXPECT_EQ(store().rules(), twoRules().rules);
    EXPECT_EQ(runtime().wholeLists(), test::RuleLists{twoRules().rules});
    EXPECT_EQ(runtime().initialLoadNotifications, 1);
    EXPECT_EQ(store().validation().resultsByRuleID().size(), 2);
    EXPECT_TRUE(store().validation().result(uuid(100)).isValid());

    test::TaskProbe<void> later(store().performInitialLoad());
    EXPECT_TRUE(later.done());
    EXPECT_EQ(repository.loads, 1);
    EXPECT_TRUE(repository.saves.empty()) << "loading saves nothing";
}

TEST_F(RuleStoreTest, AFailedLoadLeavesTheStoreEmptyReportsOnceAndRefusesEverySave) {
    repository.stored.file = twoRules();
    repository.loadError = std::make_exception_ptr(RuleRepositoryError::unsupportedSchemaVersion(2));
    harness.sim.settings.setValue(RuleStore::kLastSelectedRuleIDKey, uuidText(uuid(100)));
    harness.makeStore(repository);
    harness.load();

    EXPECT_EQ(store().loadState(), RuleStore::LoadState::loadFailed);
    EXPECT_EQ(store().loadErrorMessage(), "Unsupported rules schema version 2.");
    EXPECT_EQ(store().persistence().status(), Status::failed("Unsupported rules schema version 2."));
    EXPECT_TRUE(store().rules().empty());
    EXPECT_EQ(store().selectedRuleID(), std::nullopt);
    EXPECT_EQ(harness.sim.settings.stringValue(RuleStore::kLastSelectedRuleIDKey), uuidText(uuid(100)));
    EXPECT_EQ(runtime().initialLoadNotifications, 1);
    EXPECT_TRUE(runtime().handOvers.empty());

    const auto reports = harness.reportedErrors();
    ASSERT_EQ(reports.size(), 1u);
    const auto& tags = reports[0].metadata.value("tags");
    const auto& diagnostics = reports[0].metadata.value("diagnostics");
    EXPECT_EQ(reports[0].error.localizedDescription, "Handled app error");
    EXPECT_EQ(tags.value("error_scope"), TelemetryValue(QStringLiteral("persistence")));
    EXPECT_EQ(tags.value("operation"), TelemetryValue(QStringLiteral("initial_rule_load")));
    EXPECT_EQ(tags.value("error_code"), TelemetryValue(QStringLiteral("RuleRepositoryError.0")));
    EXPECT_EQ(tags.value("error_type"), TelemetryValue(QStringLiteral("mivo::RuleRepositoryError")));
    EXPECT_EQ(diagnostics.value("error_message"),
              TelemetryValue(QStringLiteral("unsupported_schema_version")));
    EXPECT_EQ(diagnostics.value("error_domain"), TelemetryValue(QStringLiteral("RuleRepositoryError")));
    EXPECT_EQ(diagnostics.value("error_code_numeric"), TelemetryValue(qint64(0)));
    EXPECT_EQ(reports[0].groupingHash, QStringLiteral("persistence:initial_rule_load:RuleRepositoryError.0"));

    // Edits stay in memory.
    store().rulesBinding().set({validRule(300)});
    advance(5s);
    EXPECT_EQ(store().rules().size(), 1u);
    EXPECT_TRUE(repository.saves.empty());
}

TEST_F(RuleStoreTest, AnEditIsHandedOnAloneAfterTheFanoutDelayAndSavedAfterTheDebounce) {
    loaded(twoRules());
    QSignalSpy statusChanges(&store().persistence(), &RulePersistenceCoordinator::statusChanged);
    const RuleBinding binding = *store().ruleBinding(uuid(100));
    advance(5s);
    binding.set(test::withDelay(binding.get(), 7));
    const AutomationRule edited = store().rules()[0];
    EXPECT_EQ(edited.metadata.updatedAt, ruleTimestamp(harness.sim.clock));
    EXPECT_TRUE(store().undo().canUndo(uuid(100)));

    advance(99ms);
    EXPECT_TRUE(runtime().handOvers.empty());
    EXPECT_EQ(store().persistence().status(), Status::idle());
    advance(1ms);
    ASSERT_EQ(runtime().handOvers.size(), 1u);
    ASSERT_EQ(runtime().edits().size(), 1u);
    EXPECT_EQ(runtime().edits()[0].validity, (UuidHash<bool>{{uuid(100), true}}));
    EXPECT_EQ(runtime().edits()[0].rules, std::vector<AutomationRule>{edited});
    EXPECT_EQ(runtime().clears, (std::vector<UuidSet>{{uuid(100)}}));
    EXPECT_EQ(store().persistence().status(), Status::saving());

    advance(399ms);
    EXPECT_TRUE(repository.saves.empty());
    advance(1ms);
    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(repository.saves[0].rules[0], edited);
    EXPECT_EQ(store().persistence().status(), Status::saved());
    advance(1500ms);
    EXPECT_EQ(store().persistence().status(), Status::idle());
    EXPECT_EQ(statusChanges.count(), 3);
}

TEST_F(RuleStoreTest, EditsOfTwoRulesWithinTheDelayGiveOneFullFanout) {
    loaded(twoRules());
    AutomationRule a = test::withDelay(store().rules()[0], 3);
    AutomationRule b = test::withDelay(store().rules()[1], 4);
    store().ruleBinding(a.id)->set(a);
    advance(50ms);
    store().ruleBinding(b.id)->set(b);
    advance(99ms);
    EXPECT_TRUE(runtime().handOvers.empty());
    advance(1ms);
    EXPECT_EQ(runtime().wholeLists(), test::RuleLists{store().rules()});
    EXPECT_TRUE(runtime().edits().empty());
    advance(400ms);
    EXPECT_EQ(repository.saves.size(), 1u);
}

TEST_F(RuleStoreTest, AStructuralEditWaitsLongerAndACaseOnlyScriptEditIsAChange) {
    RuleFile file = twoRules();
    RuleComponentInstance script =
        *harness.catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")));
    RuleScriptSourceConfiguration source;
    source.text = QStringLiteral("echo Hi");
    script.configuration.values.insert_or_assign(QStringLiteral("script"), source.componentValue());
    file.rules[0].ruleData.children[0].instances = {script};
    loaded(file);

    AutomationRule added = store().rules()[0];
    added.ruleData.children[0].children.push_back(test::action(500));
    store().ruleBinding(added.id)->set(added);
    advance(349ms);
    EXPECT_TRUE(runtime().handOvers.empty());
    advance(1ms);
    ASSERT_EQ(runtime().edits().size(), 1u);
    EXPECT_EQ(runtime().edits()[0].validity, (UuidHash<bool>{{added.id, false}}))
        << "a node without an action makes the rule invalid";
    EXPECT_EQ(runtime().handOvers.size(), 1u);
    EXPECT_FALSE(store().validation().result(added.id).isValid());

    runtime().clearRecords();
    AutomationRule lowerCase = store().rules()[0];
    source.text = QStringLiteral("echo hi");
    lowerCase.ruleData.children[0].instances[0].configuration.values.insert_or_assign(
        QStringLiteral("script"), source.componentValue());
    store().ruleBinding(added.id)->set(lowerCase);
    advance(100ms);
    ASSERT_EQ(runtime().edits().size(), 1u);
    EXPECT_EQ(runtime().edits()[0].rules[0].ruleData, lowerCase.ruleData);
}

TEST_F(RuleStoreTest, BindingsDropWhatIsNoEditAndUndoStampsTheTimeOfTheUndo) {
    loaded(twoRules());
    EXPECT_EQ(store().ruleBinding(uuid(999)), std::nullopt);
    const RuleBinding binding = *store().ruleBinding(uuid(100));
    const AutomationRule original = binding.get();

    AutomationRule moved = original;
    moved.metadata.groupID = uuid(1);
    moved.metadata.rootOrder = 900;
    binding.set(original);
    binding.set(moved);
    store().undoRuleEdit(original.id);
    advance(1s);
    EXPECT_EQ(store().rules()[0], original);
    EXPECT_FALSE(store().undo().canUndo(original.id));
    EXPECT_TRUE(runtime().handOvers.empty() && repository.saves.empty());

    AutomationRule renamed = original;
    renamed.title = QStringLiteral(" Renamed ");
    binding.set(renamed);
    advance(10s);
    store().undoRuleEdit(original.id);
    EXPECT_EQ(store().rules()[0].title, original.title);
    EXPECT_EQ(store().rules()[0].metadata.updatedAt, ruleTimestamp(harness.sim.clock));
    store().redoRuleEdit(original.id);
    EXPECT_EQ(store().ruleTitle(original.id), QStringLiteral(" Renamed "));
    advance(100ms);
    EXPECT_EQ(runtime().edits().size(), 2u) << "the edit, then the undo and redo together";

    store().rulesBinding().set({store().rules()[1]});
    const AutomationRule placeholder = binding.get();
    EXPECT_EQ(placeholder.id, original.id);
    EXPECT_EQ(placeholder.title, "Rule");
    EXPECT_EQ(placeholder.ruleData.title, "When");
    ASSERT_EQ(placeholder.ruleData.children.size(), 1u);
    EXPECT_EQ(placeholder.ruleData.children[0].title, "Do");
    binding.set(renamed);
    EXPECT_EQ(store().rules().size(), 1u);
}

TEST_F(RuleStoreTest, ADeniedPermissionReloadsTheRuntimeOnceAndRevalidatesAtTheNextUpdate) {
    RuleFile file = twoRules();
    file.rules[0].ruleData.instances[0].key = RuleComponentKey(TriggerKeys::focusedWindowChanged);
    loaded(file);
    ASSERT_TRUE(store().validation().result(uuid(100)).isValid());
    test::NotificationCounter posted(harness.sim.hub,
                                     RuleRuntimeCoordinator::kPermissionStateDidChangeNotification);

    harness.sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    advance(RuleSystemPermissionCache::kRefreshInterval);
    test::runQueuedCalls();
    advance(RuleSystemPermissionCache::kRefreshInterval);
    EXPECT_EQ(runtime().wholeLists(), test::RuleLists{store().rules()});
    EXPECT_EQ(posted.count(), 1);
    EXPECT_TRUE(store().validation().result(uuid(100)).isValid());

    runtime().clearRecords();
    store().validation().update(store().rules());
    store().syncRuntime();
    EXPECT_FALSE(store().validation().result(uuid(100)).isValid());
    EXPECT_TRUE(store().validation().result(uuid(200)).isValid());
    harness.sim.clock.runDue();
    EXPECT_EQ(runtime().wholeLists(), test::RuleLists{store().rules()})
        << "the permission signature changed: every rule is handed over";
}

TEST_F(RuleStoreTest, SidebarOrders) {
    RuleFile file;
    file.groups = {test::group(1, 100), test::group(2, 5)};
    AutomationRule a = validRule(300);
    a.metadata.rootOrder = 100;
    AutomationRule b = validRule(200);
    b.metadata.rootOrder = 50;
    AutomationRule unordered = validRule(400);
    AutomationRule late = validRule(500);
    late.metadata.groupID = uuid(1);
    late.metadata.groupOrder = 1;
    late.metadata.createdAt = test::at(60);
    AutomationRule early = validRule(600);
    early.metadata.groupID = uuid(1);
    early.metadata.groupOrder = 1;
    AutomationRule lost = validRule(700);
    lost.metadata.groupID = uuid(3);
    file.rules = {a, b, unordered, late, early, lost};
    loaded(file);

    using Entry = RootListEntry;
    EXPECT_EQ(
        store().rootListEntries(),
        (std::vector<Entry>{Entry::rule(unordered.id, 0), Entry::group(uuid(2), 5), Entry::rule(b.id, 50),
                            Entry::group(uuid(1), 100), Entry::rule(a.id, 100)}));
    EXPECT_EQ(store().rootListEntries(b.id).size(), 4u);
    EXPECT_EQ(store().groupRuleIDs(uuid(1)), (std::vector<QUuid>{early.id, late.id}));
    EXPECT_EQ(store().groupRuleIDs(uuid(1), early.id), (std::vector<QUuid>{late.id}));
    EXPECT_TRUE(store().groupRuleIDs(uuid(2)).empty());
}

TEST_F(RuleStoreTest, NewRulesTakeTheirBehavioursFromTheUserDefaults) {
    loaded({});
    auto& settings = harness.sim.settings;
    EXPECT_EQ(store().defaultStartBehavior(), RuleStartBehavior::runAutomatically);
    EXPECT_EQ(store().defaultNotificationBehavior(), RuleNotificationBehavior::staySilent);
    settings.setValue(RuleStore::kDefaultStartBehaviorKey, QStringLiteral("askBeforeRunning"));
    settings.setValue(RuleStore::kDefaultNotificationBehaviorKey, QStringLiteral("showNotifications"));
    EXPECT_EQ(store().defaultStartBehavior(), RuleStartBehavior::askBeforeRunning);
    EXPECT_EQ(store().defaultNotificationBehavior(), RuleNotificationBehavior::showNotifications);
    settings.setValue(RuleStore::kDefaultStartBehaviorKey, QStringLiteral("AskBeforeRunning"));
    settings.setValue(RuleStore::kDefaultNotificationBehaviorKey, QStringLiteral("staySilent"));
    EXPECT_EQ(store().defaultStartBehavior(), RuleStartBehavior::runAutomatically);
    EXPECT_EQ(store().defaultNotificationBehavior(), RuleNotificationBehavior::staySilent);
}

} // namespace
} // namespace mivo
