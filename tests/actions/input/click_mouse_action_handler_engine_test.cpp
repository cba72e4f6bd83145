#include "actions/action_handlers.h"
#include "actions/input/click_mouse_action_handler.h"
#include "engine/actions/rule_action_execution_error.h"
#include "input_action_test_support.h"
#include "platform/sim/simulated_platform.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;
using Type = InputEvent::Type;
using test::asLogged;
using test::codedErrorOf;
using test::runTask;

RuleComponentValue text(const char* value) { return RuleComponentValue::string(QString::fromUtf8(value)); }

V names(std::initializer_list<const char*> list) {
    V::Array array;
    for (const char* name : list) {
        array.push_back(V::string(QString::fromUtf8(name)));
    }
    return V::array(std::move(array));
}

class ClickMouseActionTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{{}, clock};
    SimulatedInputInjector injector;
    ClickMouseActionHandler handler{injector};

    void SetUp() override { injector.setPointer(QPointF(500, 300)); }

    static RuleComponentValue::Dictionary configuration(const char* button, const char* click,
                                                        std::optional<RuleComponentValue> modifiers = {}) {
        RuleComponentValue::Dictionary values{{QStringLiteral("button"), text(button)},
                                              {QStringLiteral("click"), text(click)}};
        if (modifiers) {
            values.emplace(QStringLiteral("modifiers"), *modifiers);
        }
        return values;
    }

    QCoro::Task<RuleActionExecutionResult> execute(RuleComponentValue::Dictionary values,
                                                   CancellationToken token = {}) {
        return handler.execute(test::inputActionContext(catalog, std::move(values), std::move(token)));
    }

    static InputEvent mouse(Type type, InputMouseButton button, int state, quint64 flags, QPointF at) {
        return InputEvent{
            .type = type, .button = button, .clickState = state, .flags = flags, .location = at};
    }
};

TEST_F(ClickMouseActionTest, ADoubleClickWithCommandAndShiftPostsFourEventsAtThePointer) {
    const RuleActionExecutionResult result =
        test::runTask(execute(configuration("left-button", "double-click", text("command,shift"))));

    const QPointF at(500, 300);
    const auto left = InputMouseButton::left;
    EXPECT_EQ(injector.postedEvents(), (QList<InputEvent>{mouse(Type::mouseDown, left, 1, 0x120000, at),
                                                          mouse(Type::mouseUp, left, 1, 0x120000, at),
                                                          mouse(Type::mouseDown, left, 2, 0x120000, at),
                                                          mouse(Type::mouseUp, left, 2, 0x120000, at)}));
    EXPECT_EQ(injector.openedSessions(), 1);
    EXPECT_TRUE(result.outputs.empty());
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("mouse_click_sent"), {}}));
    const RuleLoggerDetails expected{
        {QStringLiteral("operation"), V::string(QStringLiteral("clickMouse"))},
        {QStringLiteral("target"),
         V::object({{QStringLiteral("type"), V::string(QStringLiteral("currentPointer"))},
                    {QStringLiteral("x"), V::number(500)},
                    {QStringLiteral("y"), V::number(300)}})},
        {QStringLiteral("request"),
         V::object({{QStringLiteral("button"), V::string(QStringLiteral("left-button"))},
                    {QStringLiteral("click"), V::string(QStringLiteral("double-click"))},
                    {QStringLiteral("clickStates"), V::array({V::integer(1), V::integer(2)})},
                    {QStringLiteral("modifiers"), names({"command", "shift"})}})},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"),
         V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent.post"))},
                    {QStringLiteral("tap"), V::string(QStringLiteral("cgSessionEventTap"))},
                    {QStringLiteral("returned"), V::string(QStringLiteral("void"))},
                    {QStringLiteral("events"), V::integer(4)}})},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_available"))},
                    {QStringLiteral("reason"),
                     V::string(QStringLiteral("mouse_click_delivery_has_no_result_api"))}})},
        {QStringLiteral("apiLog"),
         V::string(QStringLiteral("CGEventSource(privateState): available\n"
                                  "CGEvent.post(cgSessionEventTap, click=double-click): void"))},
    };
    EXPECT_EQ(result.logDetails, expected);
}

TEST_F(ClickMouseActionTest, ButtonsAndClickKindsGiveTheirEventsAndStates) {
    struct Case {
        const char* button;
        const char* click;
        InputMouseButton expected;
        QList<int> states;
    };
    const Case cases[] = {
        {"left-button", "single-click", InputMouseButton::left, {1, 1}},
        {"right-button", "single-click", InputMouseButton::right, {1, 1}},
        {"middle-button", "double-click", InputMouseButton::middle, {1, 1, 2, 2}},
        {"left-button", "triple-click", InputMouseButton::left, {1, 1, 2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.click);
        SimulatedInputInjector fresh;
        fresh.setPointer(QPointF(10.5, 20));
        ClickMouseActionHandler clicking{fresh};
        const RuleActionExecutionResult result = test::runTask(
            clicking.execute(test::inputActionContext(catalog, configuration(c.button, c.click))));
        QList<InputEvent> expected;
        for (qsizetype index = 0; index < c.states.size(); ++index) {
            expected.append(mouse(index % 2 == 0 ? Type::mouseDown : Type::mouseUp, c.expected,
                                  c.states[index], 0, QPointF(10.5, 20)));
        }
        EXPECT_EQ(fresh.postedEvents(), expected);
        const V* returned = &result.logDetails.at(QStringLiteral("apiReturned"));
        EXPECT_EQ(returned->asObject()->at(QStringLiteral("events")), V::integer(c.states.size()));
    }
}

TEST_F(ClickMouseActionTest, OnlyTheCanonicalModifierTextIsAccepted) {
    struct Case {
        const char* label;
        std::optional<RuleComponentValue> modifiers;
        std::optional<quint64> flags; // none: refused
    };
    const Case cases[] = {
        {"absent", std::nullopt, 0},
        {"a number", RuleComponentValue::integer(4), 0},
        {"empty", text(""), 0},
        {"command,shift", text("command,shift"), 0x120000},
        {"all four", text("command,option,control,shift"), 0x1e0000},
        {"shift,command", text("shift,command"), std::nullopt},
        {"command, shift", text("command, shift"), std::nullopt},
        {"Command,shift", text("Command,shift"), std::nullopt},
        {"command,command", text("command,command"), std::nullopt},
        {"command,hyper", text("command,hyper"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimulatedInputInjector fresh;
        ClickMouseActionHandler clicking{fresh};
        auto running = clicking.execute(
            test::inputActionContext(catalog, configuration("right-button", "single-click", c.modifiers)));
        if (c.flags) {
            test::runTask(std::move(running));
            ASSERT_EQ(fresh.postedEvents().size(), 2);
            EXPECT_EQ(fresh.postedEvents()[0].flags, *c.flags);
            EXPECT_EQ(fresh.postedEvents()[1].flags, *c.flags);
            continue;
        }
        const auto error = runTask(codedErrorOf(std::move(running)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QStringLiteral("click_mouse_invalid_modifiers"));
        EXPECT_EQ(error->message,
                  QStringLiteral("The configured keys held during the mouse click are invalid."));
        EXPECT_EQ(error->details,
                  (RuleLoggerDetails{
                      {QStringLiteral("operation"), V::string(QStringLiteral("clickMouse"))},
                      {QStringLiteral("target"), V::string(QStringLiteral("currentPointer"))},
                      {QStringLiteral("request"),
                       V::object({{QStringLiteral("button"), V::string(QStringLiteral("right-button"))},
                                  {QStringLiteral("click"), V::string(QStringLiteral("single-click"))},
                                  {QStringLiteral("modifiers"), V::string(QStringLiteral("invalid"))}})},
                      {QStringLiteral("apiCalled"), V::boolean(false)},
                      {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
                      {QStringLiteral("verification"),
                       V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_attempted"))}})},
                  }));
        EXPECT_TRUE(fresh.postedEvents().isEmpty());
        EXPECT_EQ(fresh.openedSessions(), 0);
    }
}

TEST_F(ClickMouseActionTest, AButtonOrClickOutsideItsValuesIsAMissingParameter) {
    struct Case {
        RuleComponentValue::Dictionary values;
        const char* parameter;
    };
    const Case cases[] = {
        {configuration("left", "single-click"), "button"},
        {{{QStringLiteral("click"), text("single-click")}}, "button"},
        {{{QStringLiteral("button"), RuleComponentValue::integer(0)},
          {QStringLiteral("click"), text("single-click")}},
         "button"},
        {configuration("left-button", "Double-click"), "click"},
        {{{QStringLiteral("button"), text("left-button")}}, "click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        try {
            test::runTask(execute(c.values));
            ADD_FAILURE() << "the click ran";
        } catch (const RuleActionExecutionError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("action_missing_parameter"));
            EXPECT_EQ(error.name(), QString::fromUtf8(c.parameter));
            EXPECT_EQ(error.componentKey(), RuleComponentKey(QStringLiteral("action.system.click-mouse")));
        }
    }
    EXPECT_TRUE(injector.postedEvents().isEmpty());
}

TEST_F(ClickMouseActionTest, FailuresBeforePostingSendNothingAndLogWhereTheyStopped) {
    const V request = V::object({{QStringLiteral("button"), V::string(QStringLiteral("left-button"))},
                                 {QStringLiteral("click"), V::string(QStringLiteral("double-click"))},
                                 {QStringLiteral("clickStates"), V::array({V::integer(1), V::integer(2)})},
                                 {QStringLiteral("modifiers"), names({})}});
    const V target = V::object({{QStringLiteral("type"), V::string(QStringLiteral("currentPointer"))},
                                {QStringLiteral("x"), V::number(500)},
                                {QStringLiteral("y"), V::number(300)}});
    auto base = [&](V targetValue) {
        return RuleLoggerDetails{
            {QStringLiteral("operation"), V::string(QStringLiteral("clickMouse"))},
            {QStringLiteral("target"), std::move(targetValue)},
            {QStringLiteral("request"), request},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"),
             V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_attempted"))}})},
        };
    };
    struct Case {
        const char* label;
        std::function<void(SimulatedInputInjector&)> arrange;
        const char* code;
        const char* message;
        RuleLoggerDetails details;
    };
    RuleLoggerDetails unreadable = base(V::string(QStringLiteral("currentPointer")));
    RuleLoggerDetails noSource = base(target);
    noSource.insert_or_assign(QStringLiteral("apiReturned"),
                              V::string(QStringLiteral("CGEventSource_unavailable")));
    noSource.insert_or_assign(QStringLiteral("apiLog"),
                              V::string(QStringLiteral("CGEventSource(privateState): unavailable")));
    RuleLoggerDetails notBuilt = base(target);
    notBuilt.insert_or_assign(
        QStringLiteral("apiReturned"),
        V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent(mouseEventSource:)"))},
                   {QStringLiteral("returned"), V::string(QStringLiteral("event_creation_failed"))},
                   {QStringLiteral("failedClickIndex"), V::integer(2)}}));
    notBuilt.insert_or_assign(QStringLiteral("apiLog"),
                              V::string(QStringLiteral("CGEventSource(privateState): available")));
    const Case cases[] = {
        {"pointer unreadable", [](SimulatedInputInjector& sim) { sim.setPointer(std::nullopt); },
         "click_mouse_pointer_unavailable", "The current pointer location is unavailable.", unreadable},
        {"no event source",
         [](SimulatedInputInjector& sim) { sim.setFailure(InputInjectionError::Case::unavailable); },
         "click_mouse_event_source_unavailable", "Mivo could not create a mouse event source.", noSource},
        {"second click not built", [](SimulatedInputInjector& sim) { sim.setCreationFailure(3); },
         "click_mouse_event_creation_failed", "Mivo could not create the mouse click events.", notBuilt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimulatedInputInjector fresh;
        fresh.setPointer(QPointF(500, 300));
        c.arrange(fresh);
        ClickMouseActionHandler clicking{fresh};
        const auto error = runTask(codedErrorOf(clicking.execute(
            test::inputActionContext(catalog, configuration("left-button", "double-click")))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QString::fromUtf8(c.code));
        EXPECT_EQ(error->message, QString::fromUtf8(c.message));
        EXPECT_EQ(error->details, asLogged(c.details));
        EXPECT_TRUE(fresh.postedEvents().isEmpty());
    }
}

TEST_F(ClickMouseActionTest, CancellationBeforeOrAfterPostingEndsTheRunAsCancelled) {
    CancellationSource before;
    before.cancel();
    EXPECT_THROW(test::runTask(execute(configuration("left-button", "single-click"), before.token())),
                 CancellationError);
    EXPECT_TRUE(injector.postedEvents().isEmpty());

    CancellationSource after;
    injector.setOnPost([&] { after.cancel(); });
    EXPECT_THROW(test::runTask(execute(configuration("left-button", "single-click"), after.token())),
                 CancellationError);
    EXPECT_EQ(injector.postedEvents().size(), 2);
}

TEST_F(ClickMouseActionTest, TheApplicationRegistersTheClickOnItsInjector) {
    SimulatedPlatform sim;
    sim.input.setPointer(QPointF(7, 8));
    const auto handlers = makeActionHandlers(sim.platform);
    const auto found = std::find_if(handlers.begin(), handlers.end(), [](const auto& h) {
        return h->componentKey() == RuleComponentKey(QStringLiteral("action.system.click-mouse"));
    });
    ASSERT_NE(found, handlers.end());
    test::runTask(
        (*found)->execute(test::inputActionContext(catalog, configuration("left-button", "single-click"))));
    EXPECT_EQ(sim.input.postedEvents().size(), 2);
}

} // namespace
} // namespace mivo
