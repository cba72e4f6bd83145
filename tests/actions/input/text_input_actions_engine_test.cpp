#include "actions/action_handlers.h"
#include "actions/input/text_input_actions.h"
#include "engine/actions/rule_action_execution_error.h"
#include "input_action_test_support.h"
#include "model/configurations/rule_text_composition.h"
#include "platform/sim/simulated_platform.h"
#include "platform/sim/simulated_workspace.h"
#include "support/rule_node_builder.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using V = RuleLoggerLoggedValue;
using test::asLogged;
using test::codedErrorOf;
using test::runTask;

RuleTextFragment custom(QString text) {
    return {RuleTextFragmentSource::customText, std::move(text), std::nullopt};
}

RuleTextFragment variable(const char* key) {
    return {RuleTextFragmentSource::variable,
            {},
            RuleVariableReference{RuleVariableReference::Source::common, std::nullopt, std::nullopt,
                                  QString::fromUtf8(key)}};
}

RuleComponentValue content(std::vector<RuleTextFragment> fragments) {
    return RuleTextComposition{std::move(fragments)}.componentValue();
}

RuleLoggerDetails errorDetails(const char* operation, const char* code, RuleLoggerDetails extra = {}) {
    extra.insert_or_assign(QStringLiteral("operation"), V::string(QString::fromUtf8(operation)));
    extra.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(false));
    extra.insert_or_assign(
        QStringLiteral("verification"),
        V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_performed"))}}));
    extra.insert_or_assign(QStringLiteral("errorCode"), V::string(QString::fromUtf8(code)));
    return extra;
}

class TextInputActionsTest : public ::testing::Test {
protected:
    SimulatedClock clock;
    RuleComponentCatalog catalog{
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all()).definitions(),
        clock};
    SimulatedInputInjector injector;
    SimulatedWorkspace workspace{clock};
    InsertTextActionHandler insert{InsertTextActionHandler::insertTextByTyping(injector, workspace)};
    PasteClipboardActionHandler paste{PasteClipboardActionHandler::pasteWithKeystroke(injector, workspace)};

    void SetUp() override {
        RunningApplication editor;
        editor.processIdentifier = 4242;
        editor.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
        editor.localizedName = QStringLiteral("Text Editor");
        workspace.addApplication(editor);
        workspace.setFrontmost(4242);
    }

    /// A context whose rule holds the insert as its one action, the clipboard text empty and
    /// every permission denied.
    RuleActionContext contextOf(std::optional<RuleComponentValue> value) {
        RuleComponentValue::Dictionary values;
        if (value) {
            values.emplace(QStringLiteral("content"), *value);
        }
        RuleComponentInstance instance{QUuid::createUuid(),
                                       RuleComponentKey(QStringLiteral("action.text.insert")),
                                       RuleComponentConfiguration{values}};
        RuleActionContext context = test::inputActionContext(catalog, values);
        context.rule.id = QUuid::createUuid();
        context.rule.ruleData =
            test::ruleNode(QUuid::createUuid(), RuleNodeKind::trigger, {},
                           {test::ruleNode(QUuid::createUuid(), RuleNodeKind::action, {instance}, {})});
        context.action.id = instance.id;
        context.commonVariableResolver.valueProvider = [](const QString&, const QDateTime&) {
            return std::optional(RuleComponentValue::string(QString()));
        };
        context.permissions.unsatisfied = [](const QList<RuleSystemPermissionRequirement>& requirements) {
            QList<RuleSystemPermissionState> states;
            for (RuleSystemPermissionRequirement requirement : requirements) {
                states.append({requirement, RuleSystemPermissionStatus::denied});
            }
            return states;
        };
        return context;
    }

    static V target() {
        return V::object(
            {{QStringLiteral("scope"), V::string(QStringLiteral("focused_application"))},
             {QStringLiteral("resolved"), V::boolean(true)},
             {QStringLiteral("bundleIdentifier"), V::string(QStringLiteral("org.gnome.TextEditor"))},
             {QStringLiteral("applicationName"), V::string(QStringLiteral("Text Editor"))}});
    }
    static V delivered(qint64 events) {
        return V::object({{QStringLiteral("api"), V::string(QStringLiteral("CGEvent.post"))},
                          {QStringLiteral("tap"), V::string(QStringLiteral("cgSessionEventTap"))},
                          {QStringLiteral("returned"), V::string(QStringLiteral("void"))},
                          {QStringLiteral("events"), V::integer(events)}});
    }
    static V notAvailable() {
        return V::object({{QStringLiteral("status"), V::string(QStringLiteral("not_available"))},
                          {QStringLiteral("reason"),
                           V::string(QStringLiteral("keyboard_event_delivery_has_no_result_api"))}});
    }
};

TEST_F(TextInputActionsTest, TheJoinedTextIsTypedInOnePieceAndLoggedByItsLength) {
    const RuleActionExecutionResult result = test::runTask(insert.execute(
        contextOf(content({custom(QStringLiteral("Gr\u00fc\u00dfe, ")), variable("common.clipboard-text"),
                           custom(QStringLiteral("\u4e2d\u6587"))}))));
    EXPECT_EQ(injector.typedTexts(), QStringList{QStringLiteral("Gr\u00fc\u00dfe, \u4e2d\u6587")});
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("text_input_sent"), {}}));
    const RuleLoggerDetails expected{
        {QStringLiteral("operation"), V::string(QStringLiteral("insert_text"))},
        {QStringLiteral("mechanism"), V::string(QStringLiteral("unicode_keyboard_event"))},
        {QStringLiteral("request"),
         V::object({{QStringLiteral("contentUTF16Length"), V::integer(9)},
                    {QStringLiteral("fragmentCount"), V::integer(3)},
                    {QStringLiteral("variableCount"), V::integer(1)},
                    {QStringLiteral("content"), V::string(QStringLiteral("redacted"))}})},
        {QStringLiteral("target"), target()},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), delivered(2)},
        {QStringLiteral("verification"), notAvailable()},
    };
    EXPECT_EQ(result.logDetails, expected);
}

TEST_F(TextInputActionsTest, VariablesThatResolveToNothingSendNothing) {
    const RuleActionExecutionResult result =
        test::runTask(insert.execute(contextOf(content({variable("common.clipboard-text")}))));
    EXPECT_TRUE(injector.typedTexts().isEmpty());
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("text_input_empty"), {}}));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("apiCalled")), V::boolean(false));
    EXPECT_EQ(result.logDetails.at(QStringLiteral("apiReturned")), delivered(0));
}

TEST_F(TextInputActionsTest, ContentThatCannotBeInsertedFailsWithItsCode) {
    std::vector<RuleTextFragment> hundredAndOne(101, custom(QStringLiteral("a")));
    struct Case {
        const char* label;
        std::optional<RuleComponentValue> value;
        const char* code;
        const char* message;
        RuleLoggerDetails extra;
    };
    const Case cases[] = {
        {"no fragments", content({}), "text_input_invalid_content", "Text content is not configured.", {}},
        {"101 fragments",
         content(hundredAndOne),
         "text_input_invalid_content",
         "Text content is not configured.",
         {}},
        {"an empty custom text",
         content({custom(QStringLiteral("a")), custom(QString())}),
         "text_input_invalid_content",
         "Text content is not configured.",
         {}},
        {"16385 joined units",
         content({custom(QString(16000, u'x')), custom(QString(385, u'y'))}),
         "text_input_content_too_large",
         "Text content exceeds the 16384-unit input limit.",
         {}},
        {"a variable behind a denied permission",
         content({variable("common.focused-window-title")}),
         "text_input_permission_unavailable",
         "Allow Accessibility access.",
         {}},
        {"an unknown variable",
         content({variable("common.nothing-like-it")}),
         "text_input_source_unavailable",
         "A selected text Variable is unavailable.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto error = runTask(codedErrorOf(insert.execute(contextOf(c.value))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QString::fromUtf8(c.code));
        EXPECT_EQ(error->message, QString::fromUtf8(c.message));
        EXPECT_EQ(error->details, asLogged(errorDetails("insert_text", c.code, c.extra)));
    }
    EXPECT_TRUE(injector.typedTexts().isEmpty());

    try {
        test::runTask(insert.execute(contextOf(std::nullopt)));
        ADD_FAILURE() << "inserted without content";
    } catch (const RuleActionExecutionError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("action_missing_parameter"));
        EXPECT_EQ(error.name(), QStringLiteral("content"));
    }

    // Exactly at the limit is typed.
    test::runTask(
        insert.execute(contextOf(content({custom(QString(16000, u'x')), custom(QString(384, u'y'))}))));
    ASSERT_EQ(injector.typedTexts().size(), 1);
    EXPECT_EQ(injector.typedTexts()[0].size(), 16384);
}

TEST_F(TextInputActionsTest, PastePostsTheControlVKeystrokeAndNothingElse) {
    const RuleActionExecutionResult result = test::runTask(paste.execute(contextOf(std::nullopt)));
    EXPECT_EQ(injector.postedEvents(),
              (QList<InputEvent>{{.type = InputEvent::Type::keyDown, .flags = 0x40000, .keyCode = 9},
                                 {.type = InputEvent::Type::keyUp, .flags = 0x40000, .keyCode = 9}}));
    EXPECT_TRUE(injector.typedTexts().isEmpty());
    EXPECT_EQ(result.outcome, RuleActionOutcome::succeeded({QStringLiteral("clipboard_paste_sent"), {}}));
    const RuleLoggerDetails expected{
        {QStringLiteral("operation"), V::string(QStringLiteral("paste_clipboard"))},
        {QStringLiteral("mechanism"), V::string(QStringLiteral("command_v"))},
        {QStringLiteral("request"), V::object({})},
        {QStringLiteral("target"), target()},
        {QStringLiteral("apiCalled"), V::boolean(true)},
        {QStringLiteral("apiReturned"), delivered(2)},
        {QStringLiteral("verification"), notAvailable()},
    };
    EXPECT_EQ(result.logDetails, expected);
}

TEST_F(TextInputActionsTest, PostingFailuresBecomeTheActionsErrors) {
    struct Case {
        const char* label;
        bool pasting;
        std::function<void(SimulatedInputInjector&)> arrange;
        const char* code;
        std::optional<const char*> reason;
    };
    const Case cases[] = {
        {"insert without input", false,
         [](SimulatedInputInjector& sim) { sim.setFailure(InputInjectionError::Case::unavailable); },
         "text_input_event_source_unavailable", std::nullopt},
        {"insert refused", false,
         [](SimulatedInputInjector& sim) { sim.setFailure(InputInjectionError::Case::failed); },
         "text_input_event_posting_failed", "event_creation_failed"},
        {"paste without input", true,
         [](SimulatedInputInjector& sim) { sim.setFailure(InputInjectionError::Case::unavailable); },
         "text_input_event_source_unavailable", std::nullopt},
        {"paste not built", true, [](SimulatedInputInjector& sim) { sim.setCreationFailure(0); },
         "text_input_event_posting_failed", "event_creation_failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SimulatedInputInjector fresh;
        c.arrange(fresh);
        InsertTextActionHandler inserting{InsertTextActionHandler::insertTextByTyping(fresh, workspace)};
        PasteClipboardActionHandler pasting{
            PasteClipboardActionHandler::pasteWithKeystroke(fresh, workspace)};
        const auto error = runTask(
            codedErrorOf(c.pasting ? pasting.execute(contextOf(std::nullopt))
                                   : inserting.execute(contextOf(content({custom(QStringLiteral("a"))})))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, QString::fromUtf8(c.code));
        RuleLoggerDetails extra;
        if (c.reason) {
            extra.emplace(QStringLiteral("sourceError"), V::string(QString::fromUtf8(*c.reason)));
        }
        EXPECT_EQ(error->details,
                  asLogged(errorDetails(c.pasting ? "paste_clipboard" : "insert_text", c.code, extra)));
    }

    // Anything else an operation throws is unexpected.
    PasteClipboardActionHandler broken{[]() -> QCoro::Task<RuleTextInputObservation> {
        throw std::runtime_error("broken");
        co_return RuleTextInputObservation{};
    }};
    const auto error = runTask(codedErrorOf(broken.execute(contextOf(std::nullopt))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->details.at(QStringLiteral("sourceError")),
              V::string(QStringLiteral("unexpected_error")));
}

TEST_F(TextInputActionsTest, TheApplicationRegistersInsertAndPaste) {
    SimulatedPlatform sim;
    const auto handlers = makeActionHandlers(sim.platform);
    for (const char* key : {"action.text.insert", "action.clipboard.paste"}) {
        SCOPED_TRACE(key);
        const auto found = std::find_if(handlers.begin(), handlers.end(), [&](const auto& h) {
            return h->componentKey() == RuleComponentKey(QString::fromUtf8(key));
        });
        ASSERT_NE(found, handlers.end());
        test::runTask((*found)->execute(contextOf(content({custom(QStringLiteral("q"))}))));
    }
    EXPECT_EQ(sim.input.typedTexts(), QStringList{QStringLiteral("q")});
    EXPECT_EQ(sim.input.postedEvents().size(), 2);
}

} // namespace
} // namespace mivo
