#include "actions/input/simulate_keyboard_input_action_handler.h"
#include "actions/input/text_input_actions.h"
#include "input_action_test_support.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/key_codes.h"
#include "platform/sim/simulated_input_injector.h"
#include "platform/sim/simulated_workspace.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;
using Type = InputEvent::Type;

constexpr quint16 kH = 4;
constexpr quint16 kI = 34;

/// The keyboard and text actions while the keys of the hotkey that started them are still
/// down, as they are when a rule begins at a hotkey's press.
class HeldKeysTest : public ::testing::Test {
protected:
    /// A desktop of its own for each case.
    struct Desk {
        explicit Desk(SimulatedClock& clock, const RuleComponentCatalog& catalog)
            : catalog(catalog)
            , injector(&clock)
            , workspace(clock) {}

        QCoro::Task<RuleActionExecutionResult> typeOrPress(const QList<RuleKeyboardInputItem>& items) {
            return keyboard.execute(test::inputActionContext(
                catalog, {{QStringLiteral("inputs"), RuleKeyboardInputSequence::componentValue(items)}}));
        }
        bool nothingSent() const {
            return injector.postedEvents().isEmpty() && injector.typedTexts().isEmpty();
        }

        const RuleComponentCatalog& catalog;
        SimulatedInputInjector injector;
        SimulatedWorkspace workspace;
        SimulateKeyboardInputActionHandler keyboard{injector};
        InsertTextActionHandler insert{InsertTextActionHandler::insertTextByTyping(injector, workspace)};
        PasteClipboardActionHandler paste{
            PasteClipboardActionHandler::pasteWithKeystroke(injector, workspace)};
    };

    struct Case {
        const char* label;
        std::function<QCoro::Task<RuleActionExecutionResult>(Desk&)> run;
        QList<InputEvent> posted;
        QStringList typed;
        /// The action's error once the keys stayed down.
        const char* heldCode;
    };

    static std::vector<Case> cases() {
        const KeyPress pasteKey = KeyCodes::pasteKeystroke();
        const quint64 pasteFlags = InputEventFlags::fromModifiers(pasteKey.modifiers);
        const QString hello = QStringLiteral("hello world");
        return {
            {"type text",
             [hello](Desk& desk) {
                 return desk.typeOrPress({{RuleKeyboardInputSource::text, hello, std::nullopt}});
             },
             {{.type = Type::text, .text = hello}},
             {},
             "simulate_keyboard_input_event_source_unavailable"},
            {"press keys",
             [](Desk& desk) {
                 return desk.typeOrPress(
                     {{RuleKeyboardInputSource::key, {}, RuleKeystroke(kH, {}, QStringLiteral("H"))},
                      {RuleKeyboardInputSource::key, {}, RuleKeystroke(kI, {}, QStringLiteral("I"))}});
             },
             {{.type = Type::keyDown, .keyCode = kH},
              {.type = Type::keyUp, .keyCode = kH},
              {.type = Type::keyDown, .keyCode = kI},
              {.type = Type::keyUp, .keyCode = kI}},
             {},
             "simulate_keyboard_input_event_source_unavailable"},
            {"insert text",
             [hello](Desk& desk) {
                 const RuleTextComposition composition{
                     {{RuleTextFragmentSource::customText, hello, std::nullopt}}};
                 return desk.insert.execute(test::inputActionContext(
                     desk.catalog, {{QStringLiteral("content"), composition.componentValue()}}));
             },
             {},
             {hello},
             "text_input_event_source_unavailable"},
            {"paste",
             [](Desk& desk) { return desk.paste.execute(test::inputActionContext(desk.catalog, {})); },
             {{.type = Type::keyDown, .flags = pasteFlags, .keyCode = pasteKey.keyCode},
              {.type = Type::keyUp, .flags = pasteFlags, .keyCode = pasteKey.keyCode}},
             {},
             "text_input_event_source_unavailable"},
        };
    }

    /// Starts `c` with the keys held and lets it reach its wait.
    std::unique_ptr<test::TaskProbe<std::optional<test::ThrownError>>> startHeld(Desk& desk, const Case& c) {
        desk.injector.holdKeys();
        auto running = std::make_unique<test::TaskProbe<std::optional<test::ThrownError>>>(
            test::codedErrorOf(c.run(desk)));
        test::detail::spinUntil([] { return false; }, 20ms);
        return running;
    }

    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
};

TEST_F(HeldKeysTest, KeysAndTextWaitForTheHeldKeysToComeUp) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        Desk desk(clock, catalog);
        const auto running = startHeld(desk, c);
        clock.advance(InputInjector::heldKeysLimit - std::chrono::milliseconds(1));
        test::detail::spinUntil([] { return false; }, 20ms);
        EXPECT_FALSE(running->done());
        EXPECT_TRUE(desk.nothingSent());

        desk.injector.releaseKeys();
        ASSERT_TRUE(test::detail::spinUntil([&] { return running->done(); }, 5000ms));
        ASSERT_FALSE(running->failed());
        EXPECT_EQ(running->value(), std::nullopt) << running->value()->code.toStdString();
        EXPECT_EQ(desk.injector.postedEvents(), c.posted);
        EXPECT_EQ(desk.injector.typedTexts(), c.typed);
    }
}

TEST_F(HeldKeysTest, KeysHeldPastTheLimitFailTheRunAndSendNothing) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        Desk desk(clock, catalog);
        const auto running = startHeld(desk, c);
        clock.advance(InputInjector::heldKeysLimit);
        ASSERT_TRUE(test::detail::spinUntil([&] { return running->done(); }, 5000ms));
        ASSERT_FALSE(running->failed());
        ASSERT_TRUE(running->value().has_value()) << "the run succeeded";
        EXPECT_EQ(running->value()->code, QString::fromUtf8(c.heldCode));
        EXPECT_TRUE(desk.nothingSent());
    }
}

TEST_F(HeldKeysTest, TheKeyboardActionsLogSaysTheHeldKeysStoppedIt) {
    Desk desk(clock, catalog);
    const auto running = startHeld(desk, cases()[0]);
    clock.advance(InputInjector::heldKeysLimit);
    ASSERT_TRUE(test::detail::spinUntil([&] { return running->done(); }, 5000ms));
    ASSERT_TRUE(running->value().has_value());
    const RuleLoggerDetails& details = running->value()->details;
    EXPECT_EQ(details.at(QStringLiteral("apiReturned")),
              V::string(QStringLiteral("CGEventSource_unavailable")));
    EXPECT_EQ(details.at(QStringLiteral("apiCalled")), V::boolean(false));
    EXPECT_EQ(details.at(QStringLiteral("apiLog")),
              V::string(QStringLiteral("CGEventSource(privateState): available\nCGEvent.post: keys_held")));
}

TEST_F(HeldKeysTest, MouseEventsDoNotWaitForHeldKeys) {
    SimulatedInputInjector injector(&clock);
    injector.holdKeys();
    auto session = test::runTask(injector.openSession());
    test::runTask(session->post({{.type = Type::mouseMoved, .location = QPointF(10, 20)}}));
    EXPECT_EQ(injector.pointer(), std::optional(QPointF(10, 20)));
}

} // namespace
} // namespace mivo
