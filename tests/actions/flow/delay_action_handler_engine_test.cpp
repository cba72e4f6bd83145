#include "actions/flow/delay_action_handler.h"
#include "flow_action_test_support.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using V = RuleLoggerLoggedValue;
using Unit = RuleExecutionDurationUnit;

class DelayActionTest : public ::testing::Test {
protected:
    struct Report {
        RuleExecutionActivityPhase phase;
        Clock::Duration at;
        friend bool operator==(const Report&, const Report&) = default;
    };

    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    DelayActionHandler handler{clock};
    std::vector<Report> reports;
    Clock::Duration start = clock.continuousNow();

    RuleActionContext context(RuleComponentValue duration, std::optional<RuleComponentValue> unit,
                              CancellationToken token = {}) {
        RuleComponentValue::Dictionary values{{QStringLiteral("duration"), std::move(duration)}};
        if (unit) {
            values.emplace(QStringLiteral("unit"), *unit);
        }
        RuleActionContext made = test::flowContext(
            catalog, "action.control.delay", std::move(values),
            std::make_shared<QHash<QString, RuleComponentValue>>(QHash<QString, RuleComponentValue>{
                {QStringLiteral("common.battery-level"), RuleComponentValue::number(2.5)}}));
        made.cancellation = std::move(token);
        made.reportActivity = [this](RuleExecutionActivityPhase phase) -> QCoro::Task<void> {
            reports.push_back({phase, clock.continuousNow() - start});
            co_return;
        };
        return made;
    }
    RuleActionContext context(double duration, const char* unit = "seconds") {
        return context(RuleComponentValue::number(duration),
                       RuleComponentValue::string(QString::fromUtf8(unit)));
    }
    static Report delaying(double duration, Unit unit, Clock::Duration at) {
        return {RuleExecutionActivityPhase::delaying(duration, unit), at};
    }
};

TEST_F(DelayActionTest, UnusableSettingsFailBeforeAnythingIsReportedOrSlept) {
    const RuleComponentValue seconds = RuleComponentValue::string(QStringLiteral("seconds"));
    struct Case {
        const char* label;
        RuleComponentValue duration;
        std::optional<RuleComponentValue> unit;
        const char* code;
        RuleLoggerDetails details;
    };
    const Case cases[] = {
        {"zero",
         RuleComponentValue::integer(0),
         seconds,
         "delay_duration_invalid",
         {{QStringLiteral("configuredDuration"), V::integer(0)}}},
        {"negative",
         RuleComponentValue::number(-3),
         seconds,
         "delay_duration_invalid",
         {{QStringLiteral("configuredDuration"), V::integer(-3)}}},
        {"fraction", RuleComponentValue::number(2.5), seconds, "delay_duration_requires_integer", {}},
        {"fraction variable",
         test::sourcedVariable(test::commonReference("common.battery-level")),
         seconds,
         "delay_duration_requires_integer",
         {}},
        {"text", RuleComponentValue::string(QStringLiteral("3")), seconds, "delay_duration_missing", {}},
        {"unknown variable",
         test::sourcedVariable(test::commonReference("common.nothing-like-it")),
         seconds,
         "delay_duration_missing",
         {}},
        {"no unit", RuleComponentValue::integer(3), std::nullopt, "delay_unit_invalid", {}},
        {"capital unit",
         RuleComponentValue::integer(3),
         RuleComponentValue::string(QStringLiteral("Seconds")),
         "delay_unit_invalid",
         {}},
        {"hours",
         RuleComponentValue::integer(3),
         RuleComponentValue::string(QStringLiteral("hours")),
         "delay_unit_invalid",
         {}},
        {"too long", RuleComponentValue::number(1e16), seconds, "delay_duration_too_long", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<test::ThrownError> thrown =
            test::runTask(test::codedErrorOf(handler.execute(context(c.duration, c.unit))));
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->code, QString::fromUtf8(c.code));
        EXPECT_FALSE(thrown->message.isEmpty());
        EXPECT_EQ(test::asLogged(thrown->details), c.details);
    }
    RuleActionContext missing = context(1);
    missing.configuration.values.erase(QStringLiteral("duration"));
    EXPECT_EQ(test::runTask(test::codedErrorOf(handler.execute(missing)))->code,
              QStringLiteral("delay_duration_missing"));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(clock.continuousNow(), start);
}

TEST_F(DelayActionTest, SecondsCountDownOncePerSecondAndEndWithTheWholeLength) {
    test::TaskProbe<RuleActionExecutionResult> run(handler.execute(context(3.0)));
    clock.advance(2999ms);
    EXPECT_FALSE(run.done());
    clock.advance(1ms);
    ASSERT_TRUE(run.done());
    ASSERT_FALSE(run.failed());
    EXPECT_EQ(reports, (std::vector<Report>{delaying(3, Unit::seconds, 0s), delaying(2, Unit::seconds, 1s),
                                            delaying(1, Unit::seconds, 2s)}));
    EXPECT_EQ(run.value().outcome, RuleActionOutcome::succeeded({QStringLiteral("delay_completed"), {}}));

    reports.clear();
    start = clock.continuousNow();
    test::TaskProbe<RuleActionExecutionResult> once(handler.execute(context(1)));
    clock.advance(1s);
    ASSERT_TRUE(once.done());
    EXPECT_EQ(reports, (std::vector<Report>{delaying(1, Unit::seconds, 0s)}));
}

TEST_F(DelayActionTest, MinutesSwitchToSecondsAfterTheFirstSecond) {
    test::TaskProbe<RuleActionExecutionResult> run(handler.execute(context(2, "minutes")));
    clock.advance(2s);
    EXPECT_EQ(reports, (std::vector<Report>{delaying(2, Unit::minutes, 0s), delaying(119, Unit::seconds, 1s),
                                            delaying(118, Unit::seconds, 2s)}));
    clock.advance(118s);
    ASSERT_TRUE(run.done());
    EXPECT_EQ(reports.size(), 120u);
    EXPECT_EQ(reports.back(), delaying(1, Unit::seconds, 119s));

    test::TaskProbe<RuleActionExecutionResult> minute(handler.execute(context(1, "minutes")));
    clock.advance(60s);
    ASSERT_TRUE(minute.done());
    ASSERT_FALSE(minute.failed());
    EXPECT_EQ(test::asLogged(minute.value().logDetails),
              (RuleLoggerDetails{{QStringLiteral("operation"), V::string(QStringLiteral("delay"))},
                                 {QStringLiteral("configuredDuration"), V::integer(1)},
                                 {QStringLiteral("configuredUnit"), V::string(QStringLiteral("minutes"))},
                                 {QStringLiteral("resolvedDurationMilliseconds"), V::integer(60000)},
                                 {QStringLiteral("verification"), V::string(QStringLiteral("elapsed"))}}));
}

TEST_F(DelayActionTest, AVeryLongDelayStartsAndAStopEndsItWithoutAFurtherReport) {
    CancellationSource stop;
    test::TaskProbe<RuleActionExecutionResult> run(
        handler.execute(context(RuleComponentValue::number(1e15),
                                RuleComponentValue::string(QStringLiteral("seconds")), stop.token())));
    clock.advance(1500ms);
    EXPECT_EQ(reports, (std::vector<Report>{delaying(1e15, Unit::seconds, 0s),
                                            delaying(1e15 - 1, Unit::seconds, 1s)}));
    stop.cancel();
    ASSERT_TRUE(run.done());
    EXPECT_TRUE(run.threw<CancellationError>());
    clock.advance(5s);
    EXPECT_EQ(reports.size(), 2u);

    test::TaskProbe<RuleActionExecutionResult> whole(handler.execute(context(2.0)));
    clock.advance(2s);
    ASSERT_TRUE(whole.done());
    EXPECT_FALSE(whole.failed());
}

} // namespace
} // namespace mivo
