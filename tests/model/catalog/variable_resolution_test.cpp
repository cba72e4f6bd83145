#include "model/catalog/action_output_variables.h"
#include "model/catalog/trigger_keys.h"
#include "model/catalog/variable_resolution.h"
#include "model/qt_printers.h"
#include "model/variable_test_catalog.h"
#include "support/string_tables_fixture.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using test::instance;
using test::withInstances;

namespace {

using Source = RuleVariableReference::Source;

// Trigger node 1 with a focused-window trigger; action node 2 with a copy and a custom variable.
RuleNode rule() {
    return withInstances(
        test::trigger(1,
                      {withInstances(test::action(2), {instance(20, "action.file.copy"),
                                                       instance(21, "action.variable.set-custom",
                                                                R"({"name": "Total", "type": "number"})")})}),
        {instance(10, TriggerKeys::focusedWindowChanged.data())});
}

RuleVariableReference reference(Source source, int node, int producer, const QString& key) {
    return {source, test::uuid(node), test::uuid(producer), key};
}

std::optional<QString> resolvedKey(const RuleVariableReference& reference, const RuleNode* root) {
    const auto definition = resolveDefinition(reference, root);
    return definition ? std::optional(definition->key) : std::nullopt;
}

} // namespace

TEST(VariableResolutionTest, ResolvesOnlyWhatTheProducerStillOffers) {
    RuleNode root = rule();
    const QString windowX = u"trigger.application-window.focused-window-changed.windowX"_s;
    const QString customKey = customVariableKey(test::uuid(21));
    const RuleVariableReference custom = reference(Source::action, 2, 21, customKey);
    const struct {
        const char* name;
        RuleVariableReference reference;
        std::optional<QString> expected;
    } cases[] = {
        {"trigger output", reference(Source::trigger, 1, 10, windowX), windowX},
        {"action output", reference(Source::action, 2, 20, u"action.copy-file.file"_s),
         u"action.copy-file.file"_s},
        {"custom variable", custom, customKey},
        {"common",
         {Source::common, std::nullopt, std::nullopt, u"common.clipboard-text"_s},
         u"common.clipboard-text"_s},
        {"common ids are not looked at",
         {Source::common, test::uuid(5), std::nullopt, u"common.current-date"_s},
         u"common.current-date"_s},
        {"common reference to an output key",
         {Source::common, std::nullopt, std::nullopt, windowX},
         std::nullopt},
        {"node of the wrong kind", reference(Source::trigger, 2, 20, u"action.copy-file.file"_s),
         std::nullopt},
        {"missing node", reference(Source::trigger, 9, 10, windowX), std::nullopt},
        {"missing instance", reference(Source::action, 2, 22, u"action.copy-file.file"_s), std::nullopt},
        {"output of another action", reference(Source::action, 2, 21, u"action.copy-file.file"_s),
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolvedKey(c.reference, &root), c.expected) << c.name;
    }
    // Custom variable keys are compared exactly: the id in lower case, as the producer writes it.
    RuleNode lettered = rule();
    const QUuid letteredID = QUuid::fromString(u"0000000A-0000-0000-0000-0000000000AB"_s);
    lettered.children[0].instances[1].id = letteredID;
    const QString lowerKey = u"action.set-custom-variable.0000000a-0000-0000-0000-0000000000ab.value"_s;
    const RuleVariableReference exact{Source::action, test::uuid(2), letteredID, lowerKey};
    EXPECT_TRUE(resolveDefinition(exact, &lettered));
    RuleVariableReference upperCase = exact;
    upperCase.key = u"action.set-custom-variable.0000000A-0000-0000-0000-0000000000AB.value"_s;
    EXPECT_FALSE(resolveDefinition(upperCase, &lettered));
    EXPECT_FALSE(resolveDefinition(custom, nullptr));
    EXPECT_EQ(resolveDefinition(custom, &root)->title, u"Total"_s);
    // Without a usable name the custom variable is gone.
    root.children[0].instances[1].configuration.values.erase(u"name"_s);
    EXPECT_FALSE(resolveDefinition(custom, &root));
    // The copy replaced by another component no longer offers its output.
    root.children[0].instances[0].key = RuleComponentKey(u"action.control.delay"_s);
    EXPECT_FALSE(resolveDefinition(reference(Source::action, 2, 20, u"action.copy-file.file"_s), &root));
}

TEST(VariableResolutionTest, AStoredKeyUnderTheRetiredFocusTriggerFindsTheCurrentOutput) {
    const RuleNode root = rule();
    const auto stored = RuleVariableReference::fromComponentValue(test::value(R"({
        "variableSource": "trigger",
        "variableKey": "trigger.application-window.window-focus-changed.windowX",
        "producerNodeID": "00000000-0000-0000-0000-000000000001",
        "producerInstanceID": "00000000-0000-0000-0000-000000000010"})"));
    ASSERT_TRUE(stored);
    const auto definition = resolveDefinition(*stored, &root);
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->key, u"trigger.application-window.focused-window-changed.windowX"_s);
    EXPECT_EQ(definition->title, u"Window X"_s);
    EXPECT_EQ(producerInstance(*stored, &root)->id, test::uuid(10));
}

TEST(VariableResolutionTest, TitlesComeFromTheIndex) {
    test::ScopedStringTables tables{
        {"en/RuleCopy.json", "{}"},
        {"zh-Hans/RuleCopy.json", R"({"variable.action.ocr-screen.text.title": "识别文本",
                                             "variable.action.copy-file.file.title": ""})"}};
    tables.useChinese();
    const auto title = [](const QString& key) {
        return localizedVariableTitle({Source::action, test::uuid(1), test::uuid(2), key});
    };
    EXPECT_EQ(title(u"action.ocr-screen.text"_s), u"识别文本"_s);
    EXPECT_EQ(title(u"action.copy-file.file"_s), u"Copied File"_s); // an empty translation falls back
    EXPECT_EQ(title(customVariableKey(test::uuid(3))), customVariableKey(test::uuid(3)));
}

TEST(VariableResolutionTest, RepeatedTitlesAreNumbered) {
    EXPECT_EQ(numberRepeatedActionTitles({u"Delay"_s, u"Launch Application"_s, u"Delay"_s}),
              (QStringList{u"Delay #1"_s, u"Launch Application"_s, u"Delay #2"_s}));
    EXPECT_EQ(numberRepeatedTriggerTitles({u"Hotkey Pressed"_s, u"Hotkey Pressed"_s}),
              (QStringList{u"Trigger #1 - Hotkey Pressed"_s, u"Trigger #2 - Hotkey Pressed"_s}));
    EXPECT_EQ(numberRepeatedActionTitles({u"A"_s, u"a"_s}), (QStringList{u"A"_s, u"a"_s}));

    test::ScopedStringTables tables{
        {"en/RuleCopy.json", "{}"},
        {"zh-Hans/RuleCopy.json", R"({"variable.action-context": "{title}（第 {number} 个）",
                                             "variable.trigger-context": "触发器 {title}"})"}};
    tables.useChinese();
    EXPECT_EQ(actionContextTitle(2, u"延迟"_s), u"延迟（第 2 个）"_s);
    EXPECT_EQ(triggerContextTitle(1, u"T"_s), u"Trigger #1 - T"_s); // the translation drops {number}
}
