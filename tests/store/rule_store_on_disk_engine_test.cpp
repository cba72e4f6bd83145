#include "storage/json_rule_repository.h"
#include "storage/rule_file_coding.h"
#include "storage/storage_test_support.h"
#include "store_test_support.h"
#include "support/task_helpers.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using Status = RulePersistenceCoordinator::Status;

RuleFile document() {
    RuleFile file;
    file.rules = {test::validRule(100), test::validRule(200)};
    return file;
}

class RuleStoreOnDiskTest : public ::testing::Test {
protected:
    RuleStore& load() {
        harness.makeStore(repository);
        test::runTask(harness.store().performInitialLoad());
        return harness.store();
    }

    test::StoreHarness harness;
    test::TemporaryStorage storage;
    JSONRuleRepository repository{storage.locations(), harness.sim.clock, RuleBackupCalendar("UTC", "en_GB")};
};

TEST_F(RuleStoreOnDiskTest, AnEditReachesTheRulesFile) {
    test::writeFile(storage.rulesFile(), encodeRuleFile(document()));
    RuleStore& store = load();
    ASSERT_EQ(store.loadState(), RuleStore::LoadState::loaded);
    ASSERT_EQ(store.rules(), document().rules);
    EXPECT_EQ(store.recoveryReport(), std::nullopt);

    AutomationRule edited = store.rules()[1];
    edited.title = QStringLiteral("Morning");
    store.ruleBinding(edited.id)->set(edited);
    harness.advance(100ms + 400ms);
    ASSERT_TRUE(
        test::detail::spinUntil([&] { return store.persistence().status() == Status::saved(); }, 5000ms));
    EXPECT_EQ(decodeValidatedRules(test::readFile(storage.rulesFile())).rules[1].title, "Morning");
}

TEST_F(RuleStoreOnDiskTest, AFileOfAnotherSchemaVersionIsReportedAndLeftAlone) {
    const QByteArray contents = R"({"schemaVersion": 2})";
    test::writeFile(storage.rulesFile(), contents);
    RuleStore& store = load();
    EXPECT_EQ(store.loadState(), RuleStore::LoadState::loadFailed);
    EXPECT_EQ(store.loadErrorMessage(), "Unsupported rules schema version 2.");
    EXPECT_EQ(harness.reportedErrors().size(), 1u);
    EXPECT_EQ(harness.runtime.initialLoadNotifications, 1);

    store.rulesBinding().set(document().rules);
    harness.advance(1s);
    test::runQueuedCalls();
    EXPECT_EQ(test::readFile(storage.rulesFile()), contents);
}

TEST_F(RuleStoreOnDiskTest, AnEmptyRulesFileIsReplacedByTheLatestBackupAndTheRecoveryPublished) {
    test::writeFile(storage.rulesFile(), "");
    test::writeFile(storage.locations().backupsFolder() + "/Latest/rules.backup.1.json",
                    encodeRuleFile(document()));
    RuleStore& store = load();
    EXPECT_EQ(store.loadState(), RuleStore::LoadState::loaded);
    EXPECT_EQ(store.rules(), document().rules);
    ASSERT_TRUE(store.recoveryReport());
    EXPECT_EQ(store.recoveryReport()->method, RuleRecoveryReport::Method::restoredFromBackup);
    EXPECT_EQ(store.recoveryReport()->backupFileName, "rules.backup.1.json");
    EXPECT_EQ(harness.runtime.wholeLists(), test::RuleLists{document().rules});
}

TEST_F(RuleStoreOnDiskTest, ARestoreReplacesTheRulesDropsUndoAndReloadsTheRuntime) {
    test::writeFile(storage.rulesFile(), encodeRuleFile(document()));
    RuleStore& store = load();
    AutomationRule edited = store.rules()[0];
    edited.title = QStringLiteral("Evening");
    store.ruleBinding(edited.id)->set(edited);
    const QUuid added = store.addRule();
    harness.advance(100ms + 400ms);
    ASSERT_TRUE(
        test::detail::spinUntil([&] { return store.persistence().status() == Status::saved(); }, 5000ms));
    ASSERT_TRUE(store.undo().canUndo(edited.id));

    const auto snapshots = test::runTask(store.backups());
    const auto latest =
        std::find_if(snapshots.begin(), snapshots.end(), [](const RuleBackupSnapshot& snapshot) {
            return snapshot.id == QLatin1String("latest:rules.backup.1.json");
        });
    ASSERT_NE(latest, snapshots.end());
    harness.runtime.clearRecords();
    test::runTask(store.restore(*latest));
    EXPECT_EQ(store.rules(), document().rules);
    EXPECT_FALSE(store.undo().canUndo(edited.id));
    EXPECT_NE(store.selectedRuleID(), added);
    EXPECT_EQ(store.selectedRuleID(), document().rules[0].id) << "the first rule in sidebar order";
    EXPECT_EQ(harness.runtime.wholeLists(), test::RuleLists{document().rules});
    EXPECT_EQ(decodeValidatedRules(test::readFile(storage.rulesFile())), document());
}

TEST_F(RuleStoreOnDiskTest, TheFinalSaveWritesTheRulesWithoutAPendingDeletion) {
    test::writeFile(storage.rulesFile(), encodeRuleFile(document()));
    RuleStore& store = load();
    ASSERT_TRUE(store.deleteRule(document().rules[0].id));
    EXPECT_FALSE(test::runTask(store.flushPendingChanges()).error);
    EXPECT_EQ(decodeValidatedRules(test::readFile(storage.rulesFile())).rules,
              std::vector<AutomationRule>{document().rules[1]});
    EXPECT_EQ(harness.runtime.shutdowns, 1);
}

} // namespace
} // namespace mivo
