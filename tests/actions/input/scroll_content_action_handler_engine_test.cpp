#include "actions/action_handlers.h"
#include "actions/input/scroll_content_action_handler.h"
#include "engine/actions/rule_action_execution_error.h"
#include "input_action_test_support.h"
#include "platform/sim/simulated_platform.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;
using test::asLogged;
using test::codedErrorOf;
using test::runTask;

class ScrollContentActionTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{{}, clock};
    SimulatedInputInjector injector;
    ScrollContentActionHandler handler{injector};

    void SetUp() override { injector.setPointer(QPointF(640, 400)); }

    static RuleComponentValue::Dictionary configuration(RuleComponentValue direction,
                                                        RuleComponentValue distance) {
        return {{QStringLiteral("direction"), std::move(direction)},
                {QStringLiteral("distance"), std::move(distance)}};
    }
    static RuleComponentValue::Dictionary configuration(const char* direction, qint64 distance) {
        return configuration(RuleComponentValue::string(QString::fromUtf8(direction)),
                             RuleComponentValue::integer(distance));
    }

    QCoro::Task<RuleActionExecutionResult> execute(RuleComponentValue::Dictionary values,
                                                   CancellationToken token = {}) {
        return handler.execute(test::inputActionContext(catalog, std::move(values), std::move(token)));
    }

    static V request(const char* direction, V distance, const char* source, V vertical = V::null(),
                     V horizontal = V::null()) {
        return V::object({{QStringLiteral("direction"), V::string(QString::fromUtf8(direction))},
                          {QStringLiteral("distance"), std::move(distance)},
                          {QStringLiteral("unit"), V::string(QStringLiteral("points"))},
                          {QStringLiteral("source"), V::string(QString::fromUtf8(source))},
                          {QStringLiteral("verticalDelta"), std::move(vertical)},
                          {QStringLiteral("horizontalDelta"), std::move(horizontal)}});
    }
    static RuleLoggerDetails unsent(V requestValue, V target = V::string(QStringLiteral("currentPointer"))) {
        return {
            {QStringLiteral("operation"), V::string(QStringLiteral("scrollContent"))},
            {QStringLiteral("target"), std::move(target)},
            {QStringLiteral("request"), std::move(requestValue)},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_attempted"))}})},
        };
    }
};

TEST_F(ScrollContentActionTest, EachDirectionPostsOneEventWithItsDeltasAtThePointer) {
    struct Case {
        const char* direction;
        qint64 distance;
        qint32 vertical;
        qint32 horizontal;
    };
    const Case cases[] = {
        {"up", 1, 1, 0},
        {"down", 100000, -100000, 0},
        {"left", 30, 0, 30},
        {"right", 30, 0, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        SimulatedInputInjector fresh;
        fresh.setPointer(QPointF(640, 400));
        ScrollContentActionHandler scrolling{fresh};
        const RuleActionExecutionResult result = test::runTask(
            scrolling.execute(test::inputActionContext(catalog, configuration(c.direction, c.distance))));
        EXPECT_EQ(fresh.postedEvents(), (QList<InputEvent>{{.type = InputEvent::Type::scrollWheel,
                                                            .location = QPointF(640, 400),
                                                            .verticalDelta = c.vertical,
                                                            .horizontalDelta = c.horizontal}}));
        EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("scroll_event_sent"), {}}));
        const RuleLoggerDetails expected{
            {QStringLiteral("operation"), V::string(QStringLiteral("scrollContent"))},
            {QStringLiteral("target"),
             V::object({{QStringLiteral("type"), V::string(QStringLiteral("currentPointer"))},
                        {QStringLiteral("x"), V::number(640)},
                        {QStringLiteral("y"), V::number(400)}})},
            {QStringLiteral("request"), request(c.direction, V::integer(c.distance), "literal",
                                                V::integer(c.vertical), V::integer(c.horizontal))},
            {QStringLiteral("apiCalled"), V::boolean(true)},
            {QStringLiteral("apiReturned"),
             V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent.post"))},
                        {QStringLiteral("tap"), V::string(QStringLiteral("cgSessionEventTap"))},
                        {QStringLiteral("returned"), V::string(QStringLiteral("void"))},
                        {QStringLiteral("events"), V::integer(1)}})},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_available"))},
                        {QStringLiteral("reason"),
                         V::string(QStringLiteral("scroll_delivery_has_no_result_api"))}})},
            {QStringLiteral("apiLog"),
             V::string(
                 QStringLiteral(
                     "CGEventSource(privateState): available\nCGEvent.post(cgSessionEventTap, scroll=") +
                 QString::fromUtf8(c.direction) + QStringLiteral("): void"))},
        };
        EXPECT_EQ(result.logDetails, expected);
    }
}

TEST_F(ScrollContentActionTest, AnUnusableDistanceOrPointerFailsBeforeAnythingIsPosted) {
    const RuleComponentValue unknownVariable = RuleComponentValue::dictionary(
        {{QStringLiteral("source"), RuleComponentValue::string(QStringLiteral("variable"))},
         {QStringLiteral("variable"), RuleVariableReference::componentValue(RuleVariableReference{
                                          RuleVariableReference::Source::common, std::nullopt, std::nullopt,
                                          QStringLiteral("common.nothing")})}});
    RuleLoggerDetails noSource =
        unsent(request("down", V::integer(150), "literal", V::null(), V::null()),
               V::object({{QStringLiteral("type"), V::string(QStringLiteral("currentPointer"))},
                          {QStringLiteral("x"), V::number(640)},
                          {QStringLiteral("y"), V::number(400)}}));
    noSource.insert_or_assign(QStringLiteral("apiReturned"),
                              V::string(QStringLiteral("CGEventSource_unavailable")));
    noSource.insert_or_assign(QStringLiteral("apiLog"),
                              V::string(QStringLiteral("CGEventSource(privateState): unavailable")));
    struct Case {
        const char* label;
        RuleComponentValue::Dictionary values;
        std::function<void(SimulatedInputInjector&)> arrange;
        const char* code;
        const char* message;
        RuleLoggerDetails details;
    };
    const char* outOfRange = "Scroll distance must be between 1 and 100000 points.";
    const Case cases[] = {
        {"0",
         configuration("down", 0),
         {},
         "scroll_content_distance_out_of_range",
         outOfRange,
         unsent(request("down", V::integer(0), "literal"))},
        {"100001",
         configuration("up", 100001),
         {},
         "scroll_content_distance_out_of_range",
         outOfRange,
         unsent(request("up", V::integer(100001), "literal"))},
        {"12.5",
         configuration(RuleComponentValue::string(QStringLiteral("left")), RuleComponentValue::number(12.5)),
         {},
         "scroll_content_distance_requires_integer",
         "Scroll distance must be a whole number.",
         unsent(request("left", V::null(), "literal"))},
        {"unknown variable",
         configuration(RuleComponentValue::string(QStringLiteral("right")), unknownVariable),
         {},
         "scroll_content_distance_unavailable",
         "The configured scroll distance is unavailable.",
         unsent(request("right", V::null(), "variable"))},
        {"pointer unreadable", configuration("down", 150),
         [](SimulatedInputInjector& sim) { sim.setPointer(std::nullopt); },
         "scroll_content_pointer_unavailable", "The current pointer location is unavailable.",
         unsent(request("down", V::integer(150), "literal"))},
        {"no event source", configuration("down", 150),
         [](SimulatedInputInjector& sim) { sim.setFailure(InputInjectionError::Case::unavailable); },
         "scroll_content_event_source_unavailable", "Mivo could not create a scroll event source.", noSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimulatedInputInjector fresh;
        fresh.setPointer(QPointF(640, 400));
        if (c.arrange) {
            c.arrange(fresh);
        }
        ScrollContentActionHandler scrolling{fresh};
        const auto error =
            runTask(codedErrorOf(scrolling.execute(test::inputActionContext(catalog, c.values))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QString::fromUtf8(c.code));
        EXPECT_EQ(error->message, QString::fromUtf8(c.message));
        EXPECT_EQ(error->details, asLogged(c.details));
        EXPECT_TRUE(fresh.postedEvents().isEmpty());
    }
}

TEST_F(ScrollContentActionTest, AnUnbuiltEventIsACreationFailure) {
    injector.setCreationFailure(0);
    const auto error = runTask(codedErrorOf(execute(configuration("left", 30))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QStringLiteral("scroll_content_event_creation_failed"));
    EXPECT_EQ(error->message, QStringLiteral("Mivo could not create the scroll event."));
    EXPECT_EQ(
        error->details.at(QStringLiteral("apiReturned")),
        V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent(scrollWheelEvent2Source:)"))},
                   {QStringLiteral("returned"), V::string(QStringLiteral("event_creation_failed"))}}));
    EXPECT_EQ(error->details.at(QStringLiteral("request")),
              request("left", V::integer(30), "literal", V::integer(0), V::integer(30)));
    EXPECT_TRUE(injector.postedEvents().isEmpty());
}

TEST_F(ScrollContentActionTest, AnUnreadableDirectionOrDistanceIsAMissingParameter) {
    struct Case {
        RuleComponentValue::Dictionary values;
        const char* parameter;
    };
    const Case cases[] = {
        {configuration("sideways", 10), "direction"},
        {configuration("Down", 10), "direction"},
        {configuration(RuleComponentValue::integer(1), RuleComponentValue::integer(10)), "direction"},
        {{{QStringLiteral("distance"), RuleComponentValue::integer(10)}}, "direction"},
        {configuration(RuleComponentValue::string(QStringLiteral("up")),
                       RuleComponentValue::string(QStringLiteral("10"))),
         "distance"},
        {{{QStringLiteral("direction"), RuleComponentValue::string(QStringLiteral("up"))}}, "distance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        try {
            test::runTask(execute(c.values));
            ADD_FAILURE() << "the scroll ran";
        } catch (const RuleActionExecutionError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("action_missing_parameter"));
            EXPECT_EQ(error.name(), QString::fromUtf8(c.parameter));
        }
    }
    EXPECT_TRUE(injector.postedEvents().isEmpty());
}

TEST_F(ScrollContentActionTest, ARunCancelledAfterPostingReportsCancellation) {
    CancellationSource cancel;
    injector.setOnPost([&] { cancel.cancel(); });
    EXPECT_THROW(test::runTask(execute(configuration("down", 100), cancel.token())), CancellationError);
    EXPECT_EQ(injector.postedEvents().size(), 1);
}

TEST_F(ScrollContentActionTest, TheApplicationRegistersTheScroll) {
    SimulatedPlatform sim;
    const auto handlers = makeActionHandlers(sim.platform);
    const auto found = std::find_if(handlers.begin(), handlers.end(), [](const auto& h) {
        return h->componentKey() == RuleComponentKey(QStringLiteral("action.system.scroll-content"));
    });
    ASSERT_NE(found, handlers.end());
    test::runTask((*found)->execute(test::inputActionContext(catalog, configuration("up", 50))));
    EXPECT_EQ(sim.input.postedEvents().size(), 1);
}

} // namespace
} // namespace mivo
