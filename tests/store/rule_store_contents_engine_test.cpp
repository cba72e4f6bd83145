#include "model/document/rule_repository_error.h"
#include "storage/storage_file_error.h"
#include "store_test_support.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::uuid;
using test::validRule;

class RuleStoreContentsTest : public ::testing::Test {
protected:
    RuleStore& loaded(RuleFile file) { return harness.loaded(repository, std::move(file)); }
    RuleStore& store() { return harness.store(); }
    const AutomationRule& stored(const QUuid& id) { return *store().findRule(id); }

    test::MemoryRuleRepository repository;
    test::StoreHarness harness;
};

TEST_F(RuleStoreContentsTest, NewRulesAndGroupsTakeTheFirstFreeTitleAndGoAfterEveryRootItem) {
    loaded({});
    harness.sim.settings.setValue(RuleStore::kDefaultStartBehaviorKey, QStringLiteral("askBeforeRunning"));
    const QUuid first = store().addRule();
    const QUuid second = store().addRule();
    EXPECT_EQ(stored(first).title, "Untitled Rule");
    EXPECT_EQ(stored(first).metadata.rootOrder, 100);
    EXPECT_EQ(stored(second).title, "Untitled Rule 2");
    EXPECT_EQ(stored(second).metadata.rootOrder, 200);
    EXPECT_EQ(stored(second).startBehavior, RuleStartBehavior::askBeforeRunning);
    EXPECT_EQ(stored(second).notificationBehavior, RuleNotificationBehavior::staySilent);
    EXPECT_TRUE(stored(second).isEnabled);
    EXPECT_EQ(store().selectedRuleID(), second);
    EXPECT_EQ(stored(second).ruleData.title, "When");
    ASSERT_EQ(stored(second).ruleData.children.size(), 1u);
    EXPECT_EQ(stored(second).ruleData.children[0].title, "Do");

    AutomationRule renamed = stored(first);
    renamed.title = QStringLiteral("Morning");
    store().ruleBinding(first)->set(renamed);
    EXPECT_EQ(stored(store().addRule()).title, "Untitled Rule");

    store().addGroup();
    store().addGroup();
    ASSERT_EQ(store().groups().size(), 2u);
    EXPECT_EQ(store().groups()[0].title, "Untitled Group");
    EXPECT_EQ(store().groups()[0].metadata.rootOrder, 400);
    EXPECT_EQ(store().groups()[1].title, "Untitled Group 2");
    EXPECT_EQ(store().groups()[1].metadata.rootOrder, 500);
    EXPECT_NE(store().selectedRuleID(), std::nullopt);

    harness.advance(3s);
    ASSERT_FALSE(repository.saves.empty());
    EXPECT_EQ(repository.saves.back().groups, store().groups());
    EXPECT_EQ(store().persistence().status(), RulePersistenceCoordinator::Status::idle());

    // Beside a group of order 300 and a grouped rule without a root order.
    RuleFile file;
    file.groups = {test::group(1, 300)};
    AutomationRule grouped = validRule(100);
    grouped.metadata.groupID = uuid(1);
    file.rules = {grouped};
    store().replaceContents(file, false);
    EXPECT_EQ(stored(store().addRule()).metadata.rootOrder, 400);
}

TEST_F(RuleStoreContentsTest, CopiesAndImportsGetFreshIdentifiersAndTheirTitles) {
    RuleFile file;
    file.groups = {test::group(1, 300)};
    AutomationRule morning = validRule(100);
    morning.title = QStringLiteral(" Morning ");
    morning.isEnabled = false;
    morning.metadata.groupID = uuid(1);
    morning.metadata.groupOrder = 100;
    AutomationRule blank = validRule(200);
    blank.title = QStringLiteral(" \n");
    file.rules = {morning, blank};
    loaded(file);

    const auto copy = store().duplicateRule(morning.id);
    ASSERT_TRUE(copy);
    ASSERT_EQ(store().rules().size(), 3u);
    const AutomationRule& made = store().rules()[1];
    EXPECT_EQ(made.id, *copy);
    EXPECT_EQ(made.title, "Morning Copy");
    EXPECT_FALSE(made.isEnabled);
    EXPECT_EQ(made.metadata.groupID, std::nullopt);
    EXPECT_EQ(made.metadata.rootOrder, std::nullopt);
    EXPECT_EQ(made.metadata.groupOrder, std::nullopt);
    EXPECT_NE(made.ruleData.id, morning.ruleData.id);
    EXPECT_EQ(store().selectedRuleID(), copy);
    EXPECT_EQ(stored(*store().duplicateRule(blank.id)).title, "Rule Copy");
    EXPECT_EQ(store().duplicateRule(uuid(999)), std::nullopt);

    struct Case {
        QString title;
        QString expected;
    };
    for (const Case& c : {Case{QStringLiteral("   "), QStringLiteral("Imported Rule")},
                          Case{QStringLiteral("  Mail  "), QStringLiteral("  Mail  ")}}) {
        AutomationRule outside = validRule(100);
        outside.title = c.title;
        outside.metadata.groupID = uuid(1);
        outside.metadata.rootOrder = 5;
        const QUuid id = store().importRule(outside);
        const AutomationRule& imported = stored(id);
        EXPECT_EQ(imported.title, c.expected);
        EXPECT_NE(id, outside.id);
        EXPECT_FALSE(imported.isEnabled);
        EXPECT_EQ(imported.metadata.groupID, std::nullopt);
        EXPECT_EQ(imported.metadata.rootOrder, store().rootListEntries().back().rootOrder);
        EXPECT_EQ(store().rootListEntries().back().id, id) << "after every root item";
        EXPECT_EQ(store().selectedRuleID(), id);
    }
    harness.sim.clock.runDue();
    EXPECT_FALSE(harness.runtime.wholeLists().empty()) << "new rules reach the runtime";
}

TEST_F(RuleStoreContentsTest, OnlyAValidBackupCanBeRestored) {
    RuleFile file;
    file.rules = {validRule(100)};
    loaded(file);
    ASSERT_TRUE(store().deleteRule(file.rules[0].id));
    RuleBackupSnapshot current;
    current.id = QStringLiteral("current:rules.json");
    current.tier = RuleBackupTier::current;
    RuleBackupSnapshot invalid;
    invalid.id = QStringLiteral("latest:rules.backup.1.json");
    invalid.tier = RuleBackupTier::latest;
    invalid.validation = RuleBackupValidation::invalid(QStringLiteral("Invalid rules file"));
    for (const RuleBackupSnapshot& snapshot : {current, invalid}) {
        try {
            test::runTask(store().restore(snapshot));
            ADD_FAILURE() << "restored";
        } catch (const RuleRepositoryError& error) {
            EXPECT_EQ(error.kind(), RuleRepositoryError::Kind::backupSnapshotNotRestorable);
            EXPECT_TRUE(error.message().endsWith("This restore point is not valid."))
                << error.message().toStdString();
        }
    }
    EXPECT_TRUE(store().pendingRuleDeletion()) << "a refused restore commits nothing";
}

TEST_F(RuleStoreContentsTest, TheFinalSaveReturnsItsFailureAndShutsTheRuntimeDownAllTheSame) {
    loaded({});
    repository.saveError = std::make_exception_ptr(
        StorageFileError(StorageFileOperation::replace, QStringLiteral("/tmp/rules.json"), EACCES));
    const std::exception_ptr failure = test::runTask(store().flushPendingChanges()).error;
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), StorageFileError);
    EXPECT_EQ(harness.runtime.shutdowns, 1);

    repository.saveError = nullptr;
    EXPECT_FALSE(test::runTask(store().flushPendingChanges()).error);
    EXPECT_EQ(repository.saves.size(), 1u);
}

} // namespace
} // namespace mivo
