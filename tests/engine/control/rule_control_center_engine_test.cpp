#include "engine/control/rule_control_center.h"
#include "storage/json_rule_repository.h"
#include "storage/rule_file_coding.h"
#include "storage/storage_file_error.h"
#include "storage/storage_test_support.h"
#include "store/rule_control_action_error.h"
#include "store/store_test_support.h"
#include "support/task_helpers.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::uuid;
using test::validRule;

template <typename T> RuleControlActionError controlError(QCoro::Task<T> task) {
    try {
        test::runTask(std::move(task));
    } catch (const RuleControlActionError& error) {
        return error;
    }
    ADD_FAILURE() << "no rule-control error";
    return RuleControlActionError::invalidTarget();
}

TEST(RuleControlActionErrorTest, EachCaseHasItsCodeAndText) {
    struct Case {
        RuleControlActionError error;
        const char* code;
        const char* text;
    };
    for (const Case& each :
         {Case{RuleControlActionError::targetUnavailable(uuid(1)), "rule_control_target_unavailable",
               "The selected Rule is no longer available."},
          Case{RuleControlActionError::invalidTarget(), "rule_control_invalid_target",
               "Choose a valid Rule."},
          Case{RuleControlActionError::controlServiceUnavailable(), "rule_control_service_unavailable",
               "Rule control is unavailable."}}) {
        EXPECT_EQ(each.error.code(), each.code);
        EXPECT_EQ(each.error.message(), each.text);
        EXPECT_TRUE(each.error.details().isEmpty());
    }
    EXPECT_EQ(RuleControlActionError::targetUnavailable(uuid(1)),
              RuleControlActionError::targetUnavailable(uuid(1)));
    EXPECT_FALSE(RuleControlActionError::targetUnavailable(uuid(1)) ==
                 RuleControlActionError::targetUnavailable(uuid(2)));
}

RuleFile document() {
    RuleFile file;
    file.rules = {validRule(100), validRule(200)};
    file.rules[1].isEnabled = false;
    return file;
}

/// Loads `stored`; a save waits until released, then fails with `error`.
class HeldFailingRepository final : public RuleRepository {
public:
    QCoro::Task<RuleLoadResult> load() override { co_return RuleLoadResult{stored, std::nullopt}; }
    QCoro::Task<void> save(RuleFile) override {
        const AsyncEvent gate = release;
        co_await gate.wait();
        throw error;
    }
    QCoro::Task<std::vector<RuleBackupSnapshot>> listBackups() override { co_return {}; }
    QCoro::Task<RuleFile> restoreBackup(QString, RuleFile) override { co_return stored; }

    RuleFile stored;
    AsyncEvent release;
    StorageFileError error{StorageFileOperation::replace, QStringLiteral("/tmp/rules.json"), EACCES};
};

class RuleControlCenterTest : public ::testing::Test {
protected:
    RuleStore& load() {
        test::writeFile(storage.rulesFile(), encodeRuleFile(document()));
        harness.makeStore(repository);
        test::runTask(harness.store().performInitialLoad());
        harness.runtime.clearRecords();
        return harness.store();
    }
    RuleFile onDisk() { return decodeValidatedRules(test::readFile(storage.rulesFile())); }

    // Before the harness: the store it holds may use it.
    HeldFailingRepository held;
    test::StoreHarness harness;
    test::TemporaryStorage storage;
    JSONRuleRepository repository{storage.locations(), harness.sim.clock, RuleBackupCalendar("UTC", "en_GB")};
    RuleControlCenter center;
};

TEST_F(RuleControlCenterTest, WithoutTheStoreOrTheRuntimeNothingCanBeControlled) {
    const QUuid id = document().rules[0].id;
    EXPECT_EQ(controlError(center.stopRuleForControl(id, std::nullopt)),
              RuleControlActionError::targetUnavailable(id));
    EXPECT_EQ(controlError(center.setRuleEnabledForControl(id, false)),
              RuleControlActionError::controlServiceUnavailable());

    center.setStore(&load());
    EXPECT_EQ(controlError(center.stopRuleForControl(id, std::nullopt)),
              RuleControlActionError::controlServiceUnavailable());
    EXPECT_EQ(controlError(center.setRuleEnabledForControl(uuid(999), false)),
              RuleControlActionError::targetUnavailable(uuid(999)));
    center.setRuntime(&harness.runtime);
    EXPECT_EQ(controlError(center.stopRuleForControl(uuid(999), std::nullopt)),
              RuleControlActionError::targetUnavailable(uuid(999)));
    EXPECT_EQ(test::runTask(center.stopRuleForControl(id, uuid(5))),
              (RuleControlStopResult{"Rule 100", 0, false}));
}

TEST_F(RuleControlCenterTest, SwitchingARuleSavesAtOnceAndHandsEveryRuleToTheRuntime) {
    RuleStore& store = load();
    center.setStore(&store);
    center.setRuntime(&harness.runtime);
    const AutomationRule target = document().rules[1];
    const QDateTime modified = QFileInfo(storage.rulesFile()).lastModified();

    EXPECT_EQ(test::runTask(center.setRuleEnabledForControl(target.id, false)),
              (RuleControlEnableResult{"Rule 200", false}));
    EXPECT_EQ(onDisk(), document());
    EXPECT_EQ(QFileInfo(storage.rulesFile()).lastModified(), modified) << "nothing written";

    harness.advance(2s);
    EXPECT_EQ(test::runTask(center.setRuleEnabledForControl(target.id, true)),
              (RuleControlEnableResult{"Rule 200", true}));
    EXPECT_TRUE(onDisk().rules[1].isEnabled) << "saved without the debounce";
    EXPECT_NE(store.rules()[1].metadata.updatedAt, target.metadata.updatedAt);
    EXPECT_FALSE(store.undo().canUndo(target.id));
    EXPECT_EQ(harness.runtime.wholeLists(), test::RuleLists{store.rules()});
}

TEST_F(RuleControlCenterTest, AFailedSaveTakesBackOnlyWhatTheSwitchSet) {
    held.stored = document();
    RuleStore& store = harness.makeStore(held);
    test::runTask(store.performInitialLoad());
    center.setStore(&store);
    const AutomationRule target = document().rules[1];

    harness.advance(2s);
    test::TaskProbe<RuleControlEnableResult> switching(center.setRuleEnabledForControl(target.id, true));
    EXPECT_TRUE(store.rules()[1].isEnabled) << "changed before the save";
    const auto inserted = store.duplicateRule(document().rules[0].id);
    ASSERT_TRUE(inserted);
    ASSERT_EQ(store.rules()[1].id, *inserted) << "inserted before the target";
    const AutomationRule insertedRule = store.rules()[1];

    held.release.set();
    ASSERT_TRUE(switching.done());
    EXPECT_TRUE(switching.threw<StorageFileError>());
    ASSERT_EQ(store.rules().size(), 3u);
    EXPECT_EQ(store.rules()[1], insertedRule);
    EXPECT_EQ(store.rules()[2], target) << "state and stamp as before";
}

} // namespace
} // namespace mivo
