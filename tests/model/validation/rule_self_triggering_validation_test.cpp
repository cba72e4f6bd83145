#include "model/bare_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "model/document/automation_rule.h"
#include "model/rule_document_fixtures.h"
#include "model/validation/rule_draft_validator.h"
#include "platform/sim/simulated_clock.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using Value = RuleComponentValue;

const QString kKeyboardLoop =
    QStringLiteral("Change the keyboard input so it doesn’t trigger this Rule again.");
const QString kTextLoop = QStringLiteral("Change the text input so it doesn’t trigger this Rule again.");
const QString kPasteLoop =
    QStringLiteral("Change the paste action or shortcut so it doesn’t trigger this Rule again.");
const QString kTooLong = QStringLiteral("Shorten the text input.");

const QString kCommandShiftK = QStringLiteral("keycode:40;modifiers:command,shift;display:K");
const QString kCommandK = QStringLiteral("keycode:40;modifiers:command;display:K");
const QString kCommandA = QStringLiteral("keycode:0;modifiers:command;display:A");
const QString kShiftTab = QStringLiteral("keycode:48;modifiers:shift;display:Tab");
const QString kControlV = QStringLiteral("keycode:9;modifiers:control;display:V");
const QString kCommandV = QStringLiteral("keycode:9;modifiers:command;display:V");

RuleComponentInstance instance(const QString& key, RuleComponentValue::Dictionary values = {}) {
    return {QUuid::createUuid(), RuleComponentKey(key), {std::move(values)}};
}

RuleComponentInstance hotkeyTrigger(const QString& hotkey) {
    return instance(TriggerKeys::inputHotKeyPressed, {{QStringLiteral("key"), Value::string(hotkey)}});
}

RuleComponentInstance typedTextTrigger(const QString& text, bool ignoresCase = false) {
    return instance(TriggerKeys::inputTextTyped,
                    {{QStringLiteral("strings"), Value::string(text)},
                     {QStringLiteral("matchCase"),
                      Value::string(ignoresCase ? QStringLiteral("ignore") : QStringLiteral("match"))}});
}

Value typed(const QString& text) {
    return Value::dictionary({{QStringLiteral("source"), Value::string(QStringLiteral("text"))},
                              {QStringLiteral("text"), Value::string(text)}});
}

Value pressed(const QString& hotkey) {
    return Value::dictionary({{QStringLiteral("source"), Value::string(QStringLiteral("key"))},
                              {QStringLiteral("keystroke"), Value::string(hotkey)}});
}

RuleComponentInstance typeText(Value::Array inputs) {
    return instance(QStringLiteral("action.system.type-text-or-press-keys"),
                    {{QStringLiteral("inputs"), Value::array(std::move(inputs))}});
}

Value custom(const QString& text) {
    return Value::dictionary({{QStringLiteral("source"), Value::string(QStringLiteral("custom-text"))},
                              {QStringLiteral("text"), Value::string(text)}});
}

Value variable() {
    return Value::dictionary(
        {{QStringLiteral("source"), Value::string(QStringLiteral("variable"))},
         {QStringLiteral("variableSource"), Value::string(QStringLiteral("global"))},
         {QStringLiteral("variableKey"), Value::string(QStringLiteral("common.clipboard-text"))}});
}

RuleComponentInstance insertText(Value::Array fragments) {
    return instance(QStringLiteral("action.text.insert"),
                    {{QStringLiteral("content"), Value::array(std::move(fragments))}});
}

RuleComponentInstance paste() { return instance(QStringLiteral("action.clipboard.paste")); }

class SelfTriggeringTest : public ::testing::Test {
protected:
    /// The messages of a rule whose root holds `triggers` with one action node below holding
    /// `actions`.
    std::vector<QString> messages(std::vector<RuleComponentInstance> triggers,
                                  std::vector<RuleComponentInstance> actions) const {
        RuleNode actionNode = test::action(2);
        actionNode.instances = std::move(actions);
        RuleNode root = test::trigger(1, {std::move(actionNode)});
        root.instances = std::move(triggers);
        std::vector<QString> result;
        for (const RuleValidationIssue& issue : validator.validate(test::rule(1, std::move(root))).issues) {
            result.push_back(issue.message);
        }
        return result;
    }

    SimulatedClock clock;
    RuleDraftValidator validator{
        test::bareComponentCatalog(
            {TriggerKeys::inputHotKeyPressed, TriggerKeys::inputTextTyped, TriggerKeys::systemWake,
             QStringLiteral("action.system.type-text-or-press-keys"), QStringLiteral("action.text.insert"),
             QStringLiteral("action.clipboard.paste")},
            clock),
        {}};
};

using Messages = std::vector<QString>;

TEST_F(SelfTriggeringTest, IssuesNameTheActionAndItsNode) {
    RuleNode inner = test::action(3);
    inner.instances = {paste()};
    RuleNode outer = test::action(2, {inner});
    outer.instances = {paste()};
    RuleNode root = test::trigger(1, {outer});
    root.instances = {hotkeyTrigger(kControlV)};
    const RuleValidationResult result = validator.validate(test::rule(1, root));
    ASSERT_EQ(result.issues.size(), 2u);
    EXPECT_EQ(result.issues[1].nodeID, test::uuid(3));
    EXPECT_EQ(result.issues[1].componentKey, RuleComponentKey(QStringLiteral("action.clipboard.paste")));
    EXPECT_EQ(result.issues[1].message, kPasteLoop);
}

TEST_F(SelfTriggeringTest, OnlyTheRootsTriggersCount) {
    RuleNode pasting = test::action(3);
    pasting.instances = {paste()};
    RuleNode nested = test::trigger(2, {pasting});
    nested.instances = {hotkeyTrigger(kControlV)};
    RuleNode root = test::trigger(1, {nested});
    root.instances = {instance(TriggerKeys::systemWake)};
    for (const RuleValidationIssue& issue : validator.validate(test::rule(1, root)).issues) {
        EXPECT_NE(issue.message, kPasteLoop);
    }
}

TEST_F(SelfTriggeringTest, KeystrokesMatchTheHotkeyOnlyWithEqualModifiers) {
    EXPECT_EQ(
        messages({hotkeyTrigger(kCommandShiftK)},
                 {typeText({typed(QStringLiteral("x")), pressed(kCommandShiftK), pressed(kCommandShiftK)})}),
        Messages{kKeyboardLoop});
    EXPECT_EQ(messages({hotkeyTrigger(kCommandShiftK)}, {typeText({pressed(kCommandK)})}), Messages{});
    // A hotkey needs a modifier besides shift to be a trigger at all.
    EXPECT_EQ(messages({hotkeyTrigger(QStringLiteral("keycode:40;modifiers:shift;display:K"))},
                       {typeText({pressed(QStringLiteral("keycode:40;modifiers:shift;display:K"))})}),
              Messages{});
}

TEST_F(SelfTriggeringTest, PasteLoopsOnlyOnThePlatformPasteKeystroke) {
    // Ctrl+V is what pasting posts here; Super+V is an ordinary hotkey.
    EXPECT_EQ(messages({hotkeyTrigger(kControlV)}, {paste()}), Messages{kPasteLoop});
    EXPECT_EQ(messages({hotkeyTrigger(kCommandV)}, {paste()}), Messages{});
    EXPECT_EQ(messages({typedTextTrigger(QStringLiteral("v"))}, {paste()}), Messages{});
}

TEST_F(SelfTriggeringTest, TypedTextTargetsFollowTheTypingBuffer) {
    struct Case {
        const char* name;
        RuleComponentInstance trigger;
        Value::Array inputs;
        bool loops;
    };
    const std::vector<Case> cases{
        {"case ignored, split",
         typedTextTrigger(QStringLiteral(" hello "), true),
         {typed(QStringLiteral("say HEL")), typed(QStringLiteral("LO"))},
         true},
        {"case matched",
         typedTextTrigger(QStringLiteral(" hello ")),
         {typed(QStringLiteral("say HEL")), typed(QStringLiteral("LO"))},
         false},
        {"command key starts over",
         typedTextTrigger(QStringLiteral("abc")),
         {typed(QStringLiteral("ab")), pressed(kCommandA), typed(QStringLiteral("c"))},
         false},
        {"plain key keeps the buffer",
         typedTextTrigger(QStringLiteral("abc")),
         {typed(QStringLiteral("ab")), pressed(kShiftTab), typed(QStringLiteral("c"))},
         true},
        {"long prefix trimmed",
         typedTextTrigger(QStringLiteral("abc")),
         {typed(QStringLiteral("xxxxxxxa")), typed(QStringLiteral("b")), typed(QStringLiteral("cz"))},
         false},
        {"combining marks count as one character",
         typedTextTrigger(QStringLiteral("e\u0301x")),
         {typed(QStringLiteral("aae\u0301")), typed(QStringLiteral("x"))},
         true},
        {"blank target", typedTextTrigger(QStringLiteral("   ")), {typed(QStringLiteral("   "))}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messages({c.trigger}, {typeText(c.inputs)}), c.loops ? Messages{kTextLoop} : Messages{});
    }
    const RuleComponentInstance listTrigger =
        instance(TriggerKeys::inputTextTyped,
                 {{QStringLiteral("strings"), Value::stringList({QStringLiteral("abc")})}});
    EXPECT_EQ(messages({listTrigger}, {typeText({typed(QStringLiteral("abc"))})}), Messages{});
}

TEST_F(SelfTriggeringTest, TypeTextCanLoopThroughBothKeyAndText) {
    EXPECT_EQ(messages({typedTextTrigger(QStringLiteral("ok")), hotkeyTrigger(kCommandK)},
                       {typeText({pressed(kCommandK), typed(QStringLiteral("ok"))})}),
              (Messages{kKeyboardLoop, kTextLoop}));
}

TEST_F(SelfTriggeringTest, InsertedTextIsLimitedAndCheckedAgainstTargets) {
    const RuleComponentInstance abc = typedTextTrigger(QStringLiteral("abc"));
    EXPECT_EQ(messages({abc},
                       {insertText({custom(QStringLiteral("ab")), variable(), custom(QStringLiteral("c"))})}),
              Messages{});
    EXPECT_EQ(messages({abc}, {insertText({custom(QStringLiteral("a")), custom(QStringLiteral("bc"))})}),
              Messages{kTextLoop});

    const RuleComponentInstance wake = instance(TriggerKeys::systemWake);
    struct Case {
        const char* name;
        Value::Array fragments;
        bool tooLong;
    };
    const std::vector<Case> cases{
        {"101 empty fragments", Value::Array(101, custom(QString())), true},
        {"100 fragments", Value::Array(100, custom(QString())), false},
        {"16384 units", {custom(QString(16384, QLatin1Char('x')))}, false},
        {"16385 units over two fragments",
         {custom(QString(16384, QLatin1Char('x'))), variable(), custom(QStringLiteral("y"))},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messages({wake}, {insertText(c.fragments)}), c.tooLong ? Messages{kTooLong} : Messages{});
    }

    Value::Array longLoop(101, custom(QString()));
    longLoop.push_back(custom(QStringLiteral("abc")));
    EXPECT_EQ(messages({abc}, {insertText(longLoop)}), (Messages{kTooLong, kTextLoop}));
}

} // namespace
} // namespace mivo
