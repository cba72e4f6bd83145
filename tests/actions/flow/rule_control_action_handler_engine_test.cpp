#include "actions/flow/rule_control_action_handler.h"
#include "engine/control/rule_control_center.h"
#include "flow_action_test_support.h"
#include "store/rule_control_action_error.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;
using Operation = RuleControlActionHandler::Operation;

/// Rules by id; switching saves unless `saveError` is set, which leaves the rule as it was.
class FakeControlStore final : public RuleControlStore {
public:
    std::optional<AutomationRule> rule(const QUuid& ruleID) const override {
        return rules.contains(ruleID) ? std::optional(rules.value(ruleID)) : std::nullopt;
    }
    QCoro::Task<bool> enableRuleFromControl(QUuid ruleID, bool enabled) override {
        AutomationRule& target = rules[ruleID];
        if (target.isEnabled == enabled) {
            co_return false;
        }
        ++saves;
        if (saveError) {
            throw *saveError;
        }
        target.isEnabled = enabled;
        co_return true;
    }

    UuidHash<AutomationRule> rules;
    std::optional<RuleCodedError> saveError;
    int saves = 0;
};

/// Answers every stop with `answer` and records the requests.
class FakeStopRuntime final : public RuleStoreRuntime {
public:
    /// Holds no rules, so it takes no edits of held rules.
    QCoro::Task<bool> apply(RuleHandOver handOver) override { co_return !handOver.editsOnly; }
    QCoro::Task<void> shutdown() override { co_return; }
    bool isStopping() const override { return false; }
    std::vector<AutomationRule> currentRules() const override { return {}; }
    std::optional<QString> loadedPermissionSignature() const override { return std::nullopt; }
    QCoro::Task<void> notifyInitialLoadCompleted() override { co_return; }
    QCoro::Task<RuleStopResult> stopRule(QUuid ruleID, std::optional<QUuid> askingExecutionID) override {
        stops.emplace_back(ruleID, askingExecutionID);
        co_return answer;
    }
    void applyClearStatuses(UuidSet) override {}

    RuleStopResult answer;
    std::vector<std::pair<QUuid, std::optional<QUuid>>> stops;
};

class RuleControlActionTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    FakeControlStore store;
    FakeStopRuntime runtime;
    RuleControlCenter center;
    const QUuid target = QUuid::fromString(QStringLiteral("{6f1c0f6a-3b1e-4c59-9d0e-2a7b8c9d0e1f}"));
    const QUuid run = QUuid::createUuid();

    void SetUp() override {
        AutomationRule rule;
        rule.id = target;
        rule.title = QStringLiteral("Night mode");
        rule.isEnabled = false;
        store.rules.insert(target, rule);
        center.setStore(&store);
        center.setRuntime(&runtime);
    }

    RuleActionContext contextFor(Operation operation, RuleComponentValue id) {
        const char* keys[] = {"action.control.stop-rule", "action.control.enable-rule",
                              "action.control.disable-rule"};
        RuleActionContext context = test::flowContext(catalog, keys[int(operation)],
                                                      {{QStringLiteral("targetRuleID"), std::move(id)}});
        context.executionID = run;
        return context;
    }
    RuleActionExecutionResult execute(Operation operation) {
        RuleControlActionHandler handler{operation, center};
        return test::runTask(handler.execute(
            contextFor(operation, RuleComponentValue::string(target.toString(QUuid::WithoutBraces)))));
    }
    RuleLoggerDetails details(const char* operation, std::pair<const char*, V> entry,
                              const char* verification) {
        return {{QStringLiteral("operation"), V::string(QString::fromUtf8(operation))},
                {QStringLiteral("request"), V::string(QString::fromUtf8(operation))},
                {QStringLiteral("targetRuleID"),
                 V::string(QStringLiteral("6F1C0F6A-3B1E-4C59-9D0E-2A7B8C9D0E1F"))},
                {QStringLiteral("targetRuleTitle"), V::string(QStringLiteral("Night mode"))},
                {QString::fromUtf8(entry.first), entry.second},
                {QStringLiteral("verification"), V::string(QString::fromUtf8(verification))}};
    }
};

TEST_F(RuleControlActionTest, EnablingAndDisablingSaveOnlyWhatChanges) {
    const RuleActionExecutionResult enabled = execute(Operation::enable);
    EXPECT_EQ(enabled.outcome, RuleActionOutcome::succeeded({QStringLiteral("rule_enabled"), {}}));
    EXPECT_EQ(test::asLogged(enabled.logDetails),
              details("enable", {"enabledStateChanged", V::boolean(true)}, "enabled_state_persisted"));
    EXPECT_EQ(store.saves, 1);
    EXPECT_TRUE(store.rules.value(target).isEnabled);

    const RuleActionExecutionResult again = execute(Operation::enable);
    EXPECT_EQ(again.outcome, RuleActionOutcome::succeeded({QStringLiteral("rule_already_enabled"), {}}));
    EXPECT_EQ(test::asLogged(again.logDetails),
              details("enable", {"enabledStateChanged", V::boolean(false)}, "enabled_state_already_matched"));
    EXPECT_EQ(store.saves, 1);

    EXPECT_EQ(execute(Operation::disable).outcome,
              RuleActionOutcome::succeeded({QStringLiteral("rule_disabled"), {}}));
    EXPECT_EQ(execute(Operation::disable).outcome,
              RuleActionOutcome::succeeded({QStringLiteral("rule_already_disabled"), {}}));
    EXPECT_EQ(store.saves, 2);
}

TEST_F(RuleControlActionTest, AFailedSaveLeavesTheRuleAndThrowsTheSaveError) {
    store.saveError =
        RuleCodedError(QStringLiteral("storage_write_failed"), QStringLiteral("The disk is full."));
    RuleControlActionHandler handler{Operation::enable, center};
    const std::optional<test::ThrownError> thrown = test::runTask(test::codedErrorOf(handler.execute(
        contextFor(Operation::enable, RuleComponentValue::string(target.toString(QUuid::WithoutBraces))))));
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->code, QStringLiteral("storage_write_failed"));
    EXPECT_FALSE(store.rules.value(target).isEnabled);
    EXPECT_EQ(store.saves, 1);
}

TEST_F(RuleControlActionTest, StoppingReportsTheRunsAndStopsTheAskingRunItself) {
    struct Case {
        RuleStopResult answer;
        RuleActionOutcome outcome;
        const char* verification;
    };
    const Case cases[] = {
        {{0, false},
         RuleActionOutcome::succeeded({QStringLiteral("rule_already_stopped"), {}}),
         "no_active_executions"},
        {{2, false},
         RuleActionOutcome::succeeded({QStringLiteral("rule_executions_stopped"), {}}),
         "cancellation_requested"},
        {{3, true},
         RuleActionOutcome::stopped({QStringLiteral("stopped_by_rule"), {}},
                                    RuleActionOutcome::StopScope::execution),
         "cancellation_requested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.activeRunCount);
        runtime.answer = c.answer;
        const RuleActionExecutionResult result = execute(Operation::stop);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(
            test::asLogged(result.logDetails),
            details("stop", {"affectedExecutionCount", V::integer(c.answer.activeRunCount)}, c.verification));
    }
    ASSERT_EQ(runtime.stops.size(), 3u);
    EXPECT_EQ(runtime.stops.front(), std::make_pair(target, std::optional(run)));
}

TEST_F(RuleControlActionTest, ABadOrMissingTargetFailsWithItsCode) {
    struct Case {
        Operation operation;
        RuleComponentValue id;
        const char* code;
        const char* message;
    };
    const char* invalid = "Choose a valid Rule.";
    const Case cases[] = {
        {Operation::stop, RuleComponentValue::string(QString()), "rule_control_invalid_target", invalid},
        {Operation::enable, RuleComponentValue::string(QStringLiteral("night mode")),
         "rule_control_invalid_target", invalid},
        {Operation::disable, RuleComponentValue::integer(7), "rule_control_invalid_target", invalid},
        {Operation::stop, RuleComponentValue::string(QUuid::createUuid().toString(QUuid::WithoutBraces)),
         "rule_control_target_unavailable", "The selected Rule is no longer available."},
        {Operation::disable, RuleComponentValue::string(QUuid::createUuid().toString(QUuid::WithoutBraces)),
         "rule_control_target_unavailable", "The selected Rule is no longer available."},
    };
    for (const Case& c : cases) {
        RuleControlActionHandler handler{c.operation, center};
        const std::optional<test::ThrownError> thrown =
            test::runTask(test::codedErrorOf(handler.execute(contextFor(c.operation, c.id))));
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->code, QString::fromUtf8(c.code));
        EXPECT_EQ(thrown->message, QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(runtime.stops.empty());
    EXPECT_EQ(store.saves, 0);
}

} // namespace
} // namespace mivo
