#include "actions/feedback/prompt_action_handlers.h"
#include "actions/feedback/rule_prompts.h"
#include "actions/flow/flow_action_test_support.h"

#include <deque>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;

/// Answers prompts from a queue and records what was asked.
class FakePrompts final : public RulePrompts {
public:
    QCoro::Task<bool> presentConfirmation(QString title, QString content, CancellationToken token) override {
        asked.emplace_back(title, content);
        if (cancelWhileOpen) {
            cancelWhileOpen->cancel();
        }
        (void)token;
        co_return confirmations.empty() ? false : confirmations.front();
    }
    QCoro::Task<RuleInputPromptResult> presentInput(QString title, QString content,
                                                    CancellationToken) override {
        asked.emplace_back(title, content);
        co_return input;
    }

    std::vector<std::pair<QString, QString>> asked;
    std::deque<bool> confirmations;
    RuleInputPromptResult input;
    CancellationSource* cancelWhileOpen = nullptr;
};

class PromptActionsTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    FakePrompts prompts;
    ShowConfirmationActionHandler confirm{prompts};
    AskForInputActionHandler ask{prompts};

    RuleActionContext context(const char* key, std::optional<RuleComponentValue> stops,
                              RuleComponentValue title = test::customText(QStringLiteral("Deploy?"))) {
        RuleComponentValue::Dictionary values{
            {QStringLiteral("title"), std::move(title)},
            {QStringLiteral("content"), test::customText(QStringLiteral("Ready to go"))}};
        if (stops) {
            values.emplace(QStringLiteral("stopsRuleWhenCancelled"), *stops);
        }
        return test::flowContext(catalog, key, std::move(values));
    }
};

TEST_F(PromptActionsTest, AConfirmationContinuesOrStopsAsTheSwitchSays) {
    struct Case {
        bool continued;
        bool stops;
        RuleActionOutcome outcome;
    };
    const Case cases[] = {
        {true, true, RuleActionOutcome::succeeded({QStringLiteral("confirmation_confirmed"), {}})},
        {true, false, RuleActionOutcome::succeeded({QStringLiteral("confirmation_confirmed"), {}})},
        {false, true,
         RuleActionOutcome::stopped({QStringLiteral("confirmation_cancelled"), {}},
                                    RuleActionOutcome::StopScope::execution)},
        {false, false, RuleActionOutcome::succeeded({QStringLiteral("confirmation_cancelled"), {}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.continued << c.stops);
        prompts.confirmations = {c.continued};
        const RuleActionExecutionResult result = test::runTask(confirm.execute(
            context("action.feedback.show-confirmation", RuleComponentValue::boolean(c.stops))));
        EXPECT_EQ(result.outputs,
                  (RuleComponentValue::Dictionary{{QStringLiteral("action.show-confirmation.continued"),
                                                   RuleComponentValue::boolean(c.continued)}}));
        EXPECT_EQ(test::asLogged(result.logDetails),
                  (RuleLoggerDetails{
                      {QStringLiteral("operation"), V::string(QStringLiteral("show_confirmation"))},
                      {QStringLiteral("titleLength"), V::integer(7)},
                      {QStringLiteral("contentLength"), V::integer(11)},
                      {QStringLiteral("response"),
                       V::string(c.continued ? QStringLiteral("confirmed") : QStringLiteral("cancelled"))},
                      {QStringLiteral("stopsRuleWhenCancelled"), V::boolean(c.stops)},
                      {QStringLiteral("verification"), V::string(QStringLiteral("user_response"))}}));
        EXPECT_EQ(result.outcome, c.outcome);
    }
    EXPECT_EQ(prompts.asked.front(),
              std::make_pair(QStringLiteral("Deploy?"), QStringLiteral("Ready to go")));
}

// Rules written before the switch existed have no value for it: reading them completes the
// instance with the switch on, so "Cancel" still stops the run.
TEST_F(PromptActionsTest, AStoredPromptWithoutTheSwitchStopsOnCancel) {
    const RuleComponentKey key(QStringLiteral("action.feedback.show-confirmation"));
    const RuleComponentInstance stored{
        QUuid::createUuid(), key,
        RuleComponentConfiguration{{{QStringLiteral("title"), test::customText(QStringLiteral("Deploy?"))},
                                    {QStringLiteral("content"), test::customText(QStringLiteral("Ready"))}}}};
    const RuleComponentInstance read =
        RuleComponentInstance::fromJson(QJsonValue(stored.toJson()), catalog.storedInstanceCompletion());
    ASSERT_EQ(read.configuration.values.count(QStringLiteral("stopsRuleWhenCancelled")), 1U);

    prompts.confirmations = {false};
    const RuleActionExecutionResult result = test::runTask(confirm.execute(
        test::flowContext(catalog, "action.feedback.show-confirmation", read.configuration.values)));
    EXPECT_EQ(result.outcome, RuleActionOutcome::stopped({QStringLiteral("confirmation_cancelled"), {}},
                                                         RuleActionOutcome::StopScope::execution));
}

TEST_F(PromptActionsTest, InputIsDeliveredAsTypedWithTheNumberItReadsAs) {
    struct Case {
        const char* typed;
        std::optional<double> number;
    };
    const Case cases[] = {{" 12.5 ", 12.5},      {"0x10", 16},          {"1e3", 1000},
                          {"abc", std::nullopt}, {"1,5", std::nullopt}, {"inf", std::nullopt},
                          {"nan", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(AskForInputActionHandler::inputNumber(QString::fromUtf8(c.typed)), c.number);
    }
    prompts.input = {QStringLiteral(" 12.5 "), true};
    const RuleActionExecutionResult submitted = test::runTask(
        ask.execute(context("action.feedback.ask-for-input", RuleComponentValue::boolean(true))));
    EXPECT_EQ(submitted.outputs,
              (RuleComponentValue::Dictionary{
                  {QStringLiteral("action.ask-for-input.input"),
                   RuleComponentValue::string(QStringLiteral(" 12.5 "))},
                  {QStringLiteral("action.ask-for-input.continued"), RuleComponentValue::boolean(true)},
                  {QStringLiteral("action.ask-for-input.input-number"), RuleComponentValue::number(12.5)}}));
    EXPECT_EQ(submitted.logDetails.at(QStringLiteral("inputLength")), V::integer(6));
    EXPECT_EQ(submitted.outcome, RuleActionOutcome::succeeded({QStringLiteral("input_submitted"), {}}));

    prompts.input = {QStringLiteral("7"), false};
    const RuleActionExecutionResult cancelled = test::runTask(
        ask.execute(context("action.feedback.ask-for-input", RuleComponentValue::boolean(true))));
    EXPECT_EQ(
        cancelled.outputs,
        (RuleComponentValue::Dictionary{
            {QStringLiteral("action.ask-for-input.input"), RuleComponentValue::string(QStringLiteral("7"))},
            {QStringLiteral("action.ask-for-input.continued"), RuleComponentValue::boolean(false)},
            {QStringLiteral("action.ask-for-input.input-number"), RuleComponentValue::number(7)}}));
    EXPECT_EQ(cancelled.outcome, RuleActionOutcome::stopped({QStringLiteral("input_cancelled"), {}},
                                                            RuleActionOutcome::StopScope::execution));
}

TEST_F(PromptActionsTest, BadSettingsAndAStoppedRunShowNothingOrReturnNothing) {
    EXPECT_EQ(test::runTask(test::codedErrorOf(confirm.execute(context("action.feedback.show-confirmation",
                                                                       RuleComponentValue::boolean(true),
                                                                       test::customText(QString())))))
                  ->code,
              QStringLiteral("action_missing_parameter"));
    EXPECT_EQ(test::runTask(
                  test::codedErrorOf(ask.execute(context(
                      "action.feedback.ask-for-input", RuleComponentValue::string(QStringLiteral("true"))))))
                  ->code,
              QStringLiteral("action_missing_parameter"));
    EXPECT_TRUE(prompts.asked.empty());

    CancellationSource stop;
    prompts.cancelWhileOpen = &stop;
    RuleActionContext running =
        context("action.feedback.show-confirmation", RuleComponentValue::boolean(true));
    running.cancellation = stop.token();
    EXPECT_THROW(test::runTask(confirm.execute(running)), CancellationError);
    EXPECT_EQ(prompts.asked.size(), 1u);
}

} // namespace
} // namespace mivo
