#include "actions/action_handlers.h"
#include "actions/input/simulate_keyboard_input_action_handler.h"
#include "engine/actions/rule_action_execution_error.h"
#include "input_action_test_support.h"
#include "platform/sim/simulated_platform.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;
using Type = InputEvent::Type;
using Handler = SimulateKeyboardInputActionHandler;
using test::asLogged;
using test::codedErrorOf;
using test::runTask;

constexpr quint16 kReturn = 36;
constexpr quint16 kA = 0;

RuleKeyboardInputItem textItem(QString text) {
    return {RuleKeyboardInputSource::text, std::move(text), std::nullopt};
}

RuleKeyboardInputItem keyItem(quint16 code, RuleHotkey::Modifiers modifiers, const char* display) {
    return {RuleKeyboardInputSource::key, {}, RuleKeystroke(code, modifiers, QString::fromUtf8(display))};
}

RuleComponentValue::Dictionary inputs(const QList<RuleKeyboardInputItem>& items) {
    return {{QStringLiteral("inputs"), RuleKeyboardInputSequence::componentValue(items)}};
}

V textDescription(qint64 length) {
    return V::object({{QStringLiteral("type"), V::string(QStringLiteral("text"))},
                      {QStringLiteral("utf16Length"), V::integer(length)},
                      {QStringLiteral("content"), V::string(QStringLiteral("redacted"))}});
}

V keyDescription(const char* key, std::initializer_list<const char*> modifiers) {
    V::Array names;
    for (const char* name : modifiers) {
        names.push_back(V::string(QString::fromUtf8(name)));
    }
    return V::object({{QStringLiteral("type"), V::string(QStringLiteral("key"))},
                      {QStringLiteral("key"), V::string(QString::fromUtf8(key))},
                      {QStringLiteral("modifiers"), V::array(std::move(names))}});
}

class SimulateKeyboardInputTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{{}, clock};
    SimulatedInputInjector injector;
    Handler handler{injector};

    QCoro::Task<RuleActionExecutionResult> execute(RuleComponentValue::Dictionary values,
                                                   CancellationToken token = {}) {
        return handler.execute(test::inputActionContext(catalog, std::move(values), std::move(token)));
    }
};

TEST_F(SimulateKeyboardInputTest, TwoLettersThenReturnWithCommandAreFourEvents) {
    const RuleActionExecutionResult result = test::runTask(execute(inputs(
        {textItem(QStringLiteral("hi")), keyItem(kReturn, {RuleHotkey::Modifiers::command}, "Return")})));
    EXPECT_EQ(injector.postedEvents(),
              (QList<InputEvent>{{.type = Type::text, .text = QStringLiteral("hi")},
                                 {.type = Type::keyDown, .flags = 0x100000, .keyCode = kReturn},
                                 {.type = Type::keyUp, .flags = 0x100000, .keyCode = kReturn}}));
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("keyboard_input_sent"), {}}));
    const RuleLoggerDetails expected{
        {QStringLiteral("operation"), V::string(QStringLiteral("simulateKeyboardInput"))},
        {QStringLiteral("itemCount"), V::integer(2)},
        {QStringLiteral("request"), V::array({textDescription(2), keyDescription("Return", {"command"})})},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"),
         V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent.post"))},
                    {QStringLiteral("tap"), V::string(QStringLiteral("cgSessionEventTap"))},
                    {QStringLiteral("returned"), V::string(QStringLiteral("void"))},
                    {QStringLiteral("events"), V::integer(4)}})},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_available"))},
                    {QStringLiteral("reason"),
                     V::string(QStringLiteral("keyboard_event_delivery_has_no_result_api"))}})},
        {QStringLiteral("apiLog"),
         V::string(QStringLiteral("CGEventSource(privateState): available\n"
                                  "CGEvent.post(cgSessionEventTap, events=4): void"))},
    };
    EXPECT_EQ(result.logDetails, expected);
    EXPECT_EQ(injector.openedSessions(), 1);
}

TEST_F(SimulateKeyboardInputTest, InputsOutsideTheLimitsFailBeforeAnyEvent) {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QList<RuleKeyboardInputItem> hundredAndOne;
    for (int index = 0; index < 101; ++index) {
        hundredAndOne.append(textItem(QStringLiteral("a")));
    }
    struct Case {
        const char* label;
        std::optional<QList<RuleKeyboardInputItem>> items; // none: the parameter is absent
        bool accepted;
    };
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"no items", QList<RuleKeyboardInputItem>{}, false},
        {"101 items", hundredAndOne, false},
        {"an empty text", QList<RuleKeyboardInputItem>{textItem(QString())}, false},
        {"a key without keystroke",
         QList<RuleKeyboardInputItem>{{RuleKeyboardInputSource::key, {}, std::nullopt}}, false},
        {"16385 units",
         QList<RuleKeyboardInputItem>{textItem(QString(16384, u'x')), textItem(QStringLiteral("y"))}, false},
        {"16384 units with an emoji as two",
         QList<RuleKeyboardInputItem>{textItem(QString(16382, u'x')), textItem(emoji)}, true},
        {"16383 units and an emoji",
         QList<RuleKeyboardInputItem>{textItem(QString(16383, u'x')), textItem(emoji)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimulatedInputInjector fresh;
        Handler typing{fresh};
        auto running = typing.execute(
            test::inputActionContext(catalog, c.items ? inputs(*c.items) : RuleComponentValue::Dictionary{}));
        if (c.accepted) {
            const RuleActionExecutionResult result = test::runTask(std::move(running));
            EXPECT_EQ(fresh.postedEvents().size(), c.items->size());
            EXPECT_EQ(result.logDetails.at(QStringLiteral("request")),
                      V::array({textDescription(16382), textDescription(2)}));
            continue;
        }
        try {
            test::runTask(std::move(running));
            ADD_FAILURE() << "the input was sent";
        } catch (const RuleActionExecutionError& error) {
            EXPECT_EQ(error.code(), QStringLiteral("action_missing_parameter"));
            EXPECT_EQ(error.name(), QStringLiteral("inputs"));
        }
        EXPECT_TRUE(fresh.postedEvents().isEmpty());
    }
}

TEST_F(SimulateKeyboardInputTest, FailuresNameTheItemAndWhatWasSentBefore) {
    const QList<RuleKeyboardInputItem> keys{keyItem(kA, {}, "A"),
                                            keyItem(kA, {RuleHotkey::Modifiers::shift}, "A"),
                                            keyItem(kReturn, {}, "Return")};
    const RuleLoggerDetails base{
        {QStringLiteral("operation"), V::string(QStringLiteral("simulateKeyboardInput"))},
        {QStringLiteral("itemCount"), V::integer(3)},
        {QStringLiteral("request"),
         V::array({keyDescription("A", {}), keyDescription("A", {"shift"}), keyDescription("Return", {})})},
        {QStringLiteral("verification"),
         V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_attempted"))}})},
    };
    auto with = [&](std::initializer_list<std::pair<const QString, V>> extra) {
        RuleLoggerDetails details = base;
        for (const auto& [key, value] : extra) {
            details.insert_or_assign(key, value);
        }
        return details;
    };
    const V available = V::string(QStringLiteral("CGEventSource(privateState): available"));
    struct Case {
        const char* label;
        std::function<void(SimulatedInputInjector&)> arrange;
        QList<RuleKeyboardInputItem> items;
        const char* code;
        RuleLoggerDetails details;
        qsizetype posted;
    };
    const Case cases[] = {
        {"third item not built", [](SimulatedInputInjector& sim) { sim.setCreationFailure(4); }, keys,
         "simulate_keyboard_input_event_creation_failed",
         with({{QStringLiteral("failedItemIndex"), V::integer(2)},
               {QStringLiteral("apiCalled"), V::boolean(true)},
               {QStringLiteral("apiReturned"),
                V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent.post"))},
                           {QStringLiteral("returned"), V::string(QStringLiteral("CGEvent_creation_failed"))},
                           {QStringLiteral("eventsPostedBeforeFailure"), V::integer(4)}})},
               {QStringLiteral("apiLog"), available}}),
         4},
        {"first item not built", [](SimulatedInputInjector& sim) { sim.setCreationFailure(0); }, keys,
         "simulate_keyboard_input_event_creation_failed",
         with({{QStringLiteral("failedItemIndex"), V::integer(0)},
               {QStringLiteral("apiCalled"), V::boolean(false)},
               {QStringLiteral("apiReturned"),
                V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent.post"))},
                           {QStringLiteral("returned"), V::string(QStringLiteral("CGEvent_creation_failed"))},
                           {QStringLiteral("eventsPostedBeforeFailure"), V::integer(0)}})},
               {QStringLiteral("apiLog"), available}}),
         0},
        {"no event source",
         [](SimulatedInputInjector& sim) { sim.setFailure(InputInjectionError::Case::unavailable); }, keys,
         "simulate_keyboard_input_event_source_unavailable",
         with({{QStringLiteral("apiCalled"), V::boolean(false)},
               {QStringLiteral("apiReturned"), V::string(QStringLiteral("CGEventSource_unavailable"))},
               {QStringLiteral("apiLog"),
                V::string(QStringLiteral("CGEventSource(privateState): unavailable"))}}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimulatedInputInjector fresh;
        c.arrange(fresh);
        Handler typing{fresh};
        const auto error =
            runTask(codedErrorOf(typing.execute(test::inputActionContext(catalog, inputs(c.items)))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QString::fromUtf8(c.code));
        EXPECT_EQ(error->message, QString::fromUtf8(c.code));
        EXPECT_EQ(error->details, asLogged(c.details));
        EXPECT_EQ(fresh.postedEvents().size(), c.posted);
    }

    // A key item without a keystroke never passes the limits; handed over directly it is invalid.
    SimulatedInputInjector fresh;
    const QList<RuleKeyboardInputItem> invalid{keyItem(kA, {}, "A"),
                                               {RuleKeyboardInputSource::key, {}, std::nullopt}};
    const auto error = runTask(codedErrorOf(Handler::postKeyboardInput(fresh, invalid, {})));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QStringLiteral("simulate_keyboard_input_invalid_input"));
    EXPECT_EQ(error->details.at(QStringLiteral("failedItemIndex")), V::integer(1));
    EXPECT_EQ(error->details.at(QStringLiteral("apiReturned")),
              V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent.post"))},
                         {QStringLiteral("returned"), V::string(QStringLiteral("invalid_input"))},
                         {QStringLiteral("eventsPostedBeforeFailure"), V::integer(2)}}));
    EXPECT_EQ(error->details.at(QStringLiteral("request")),
              V::array({keyDescription("A", {}), keyDescription("", {})}));
}

TEST_F(SimulateKeyboardInputTest, CancellationBetweenItemsKeepsTheEarlierOnes) {
    CancellationSource cancel;
    injector.setOnPost([&] { cancel.cancel(); });
    EXPECT_THROW(test::runTask(execute(inputs({textItem(QStringLiteral("a")), textItem(QStringLiteral("b"))}),
                                       cancel.token())),
                 CancellationError);
    EXPECT_EQ(injector.postedEvents(),
              (QList<InputEvent>{{.type = Type::text, .text = QStringLiteral("a")}}));
}

TEST_F(SimulateKeyboardInputTest, AnInjectedOperationGetsTheValidatedItems) {
    QList<RuleKeyboardInputItem> received;
    Handler replaced{
        [&](QList<RuleKeyboardInputItem> items, CancellationToken) -> QCoro::Task<RuleActionExecutionResult> {
            received = items;
            co_return RuleActionExecutionResult{
                {}, {}, RuleActionOutcome::succeeded({QStringLiteral("done"), {}})};
        }};
    const QList<RuleKeyboardInputItem> items{textItem(QStringLiteral("x"))};
    const auto result = test::runTask(replaced.execute(test::inputActionContext(catalog, inputs(items))));
    EXPECT_EQ(received, items);
    EXPECT_EQ(result.outcome.reason().code, QStringLiteral("done"));
}

TEST_F(SimulateKeyboardInputTest, TheApplicationRegistersTheKeyboardInput) {
    SimulatedPlatform sim;
    const auto handlers = makeActionHandlers(sim.platform);
    const auto found = std::find_if(handlers.begin(), handlers.end(), [](const auto& h) {
        return h->componentKey() == RuleComponentKey(QStringLiteral("action.system.type-text-or-press-keys"));
    });
    ASSERT_NE(found, handlers.end());
    test::runTask(
        (*found)->execute(test::inputActionContext(catalog, inputs({textItem(QStringLiteral("z"))}))));
    EXPECT_EQ(sim.input.postedEvents().size(), 1);
}

} // namespace
} // namespace mivo
