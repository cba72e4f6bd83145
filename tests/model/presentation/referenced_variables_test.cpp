#include "model/catalog/definition_conventions.h"
#include "model/catalog/trigger_keys.h"
#include "model/presentation/referenced_variables.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/qt_printers.h"
#include "model/rule_document_fixtures.h"
#include "model/test_values.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

using Source = RuleVariableReference::Source;
using Permission = RuleSystemPermissionRequirement;

// The flat keys of a reference to an output of instance 2 of node 1 (`key`) or of instance 3.
#define OUTPUT_KEYS(key)                                                                                     \
    R"("variableSource": "action", "variableKey": ")" key                                                    \
    R"(", "producerNodeID": "00000000-0000-0000-0000-000000000001", "producerInstanceID": "00000000-0000-0000-0000-000000000002")"
#define OTHER_OUTPUT_KEYS(key)                                                                               \
    R"("variableSource": "action", "variableKey": ")" key                                                    \
    R"(", "producerNodeID": "00000000-0000-0000-0000-000000000001", "producerInstanceID": "00000000-0000-0000-0000-000000000003")"

RuleVariableReference output(const QString& key, int instanceID = 2) {
    return {Source::action, test::uuid(1), test::uuid(instanceID), key};
}

RuleVariableReference common(const QString& key) { return {Source::common, std::nullopt, std::nullopt, key}; }

RuleParameterDefinition parameter(const RuleValueSchema& schema) {
    return definedParameter(u"p"_s, u"P"_s, schema, true);
}

QList<RuleVariableReference> references(const char* json, const RuleValueSchema& schema) {
    const RuleComponentValue value = test::value(json);
    return referencedVariables(&value, parameter(schema));
}

RuleComponentDefinition definition(const char* key, QList<Permission> permissions,
                                   QList<RuleParameterDefinition> parameters = {}) {
    RuleComponentDefinition result;
    result.key = RuleComponentKey(QString::fromLatin1(key));
    result.requiredPermissions = std::move(permissions);
    result.parameters = std::move(parameters);
    return result;
}

} // namespace

TEST(ReferencedVariablesTest, TheSchemaDisplayDecidesWhereReferencesAre) {
    const RuleValueSchema customValue(
        {.valueType = RuleValueType::dictionary, .display = RuleValueDisplay::customVariableValue});
    const RuleValueSchema showContent(
        {.valueType = RuleValueType::dictionary, .display = RuleValueDisplay::showContent});
    const struct {
        const char* name;
        const char* json;
        const RuleValueSchema& schema;
        QList<RuleVariableReference> expected;
    } cases[] = {
        {"window of a variable",
         "{\"source\": \"specific-window\", " OUTPUT_KEYS("action.chrome-open-new-window.window") "}",
         RuleValueSchema::windowTarget(),
         {output(u"action.chrome-open-new-window.window"_s)}},
        {"application window keeps stale keys",
         "{\"source\": \"specific-app\", " OUTPUT_KEYS("action.x.window") "}",
         RuleValueSchema::windowTarget(),
         {}},
        {"a variable twice, and the same key of another producer",
         "[{\"source\": \"variable\", " OUTPUT_KEYS(
             "action.read-text-file.contents") "},"
                                               " {\"source\": \"custom-text\", \"text\": \" and \"},"
                                               " {\"source\": \"variable\", " OUTPUT_KEYS(
                                                   "action.read-text-file.contents") "},"
                                                                                     " {\"source\": "
                                                                                     "\"variable\","
                                                                                     " " OTHER_OUTPUT_KEYS(
                                                                                         "action.read-text-"
                                                                                         "file.contents") "}"
                                                                                                          "]",
         RuleValueSchema::textOrVariableSource(RuleValueCardinality::single),
         {output(u"action.read-text-file.contents"_s), output(u"action.read-text-file.contents"_s, 3)}},
        {"custom variable from a variable",
         "{\"payload\": {\"source\": \"variable\", \"variable\": {" OUTPUT_KEYS(
             "action.ocr-image.text") "}}}",
         customValue,
         {output(u"action.ocr-image.text"_s)}},
        {"custom variable without payload", "{\"source\": \"variable\"}", customValue, {}},
        {"shown text",
         "{\"type\": \"text\", \"payload\": [{\"source\": \"variable\", " OUTPUT_KEYS(
             "action.ocr-image.text") "}]}",
         showContent,
         {output(u"action.ocr-image.text"_s)}},
        {"shown content of no known kind",
         "{\"type\": \"html\", \"payload\": [{\"source\": \"variable\", " OUTPUT_KEYS(
             "action.ocr-image.text") "}]}",
         showContent,
         {}},
        {"number from a variable",
         "{\"source\": \"variable\", \"variable\": {" OUTPUT_KEYS("action.ask-for-input.input-number") "}}",
         RuleValueSchema::number(),
         {output(u"action.ask-for-input.input-number"_s)}},
        {"plain number", "5", RuleValueSchema::number(), {}},
        {"text holding a sourced dictionary",
         "{\"source\": \"variable\", \"variable\": {" OUTPUT_KEYS("action.x.y") "}}",
         RuleValueSchema::text(),
         {}},
        {"capture of a window",
         R"({"kind": "window", "variableSource": "common", "variableKey": "common.focused-window"})",
         RuleValueSchema::captureTarget(),
         {common(u"common.focused-window"_s)}},
        {"capture of a screen",
         R"({"kind": "screen", "variableSource": "common", "variableKey": "common.focused-window"})",
         RuleValueSchema::captureTarget(),
         {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(references(c.json, c.schema), c.expected) << c.name;
    }
    EXPECT_TRUE(referencedVariables(nullptr, parameter(RuleValueSchema::number())).isEmpty());
}

TEST(ReferencedVariablesTest, HotKeyPermissionsForTheApplicationSwitcherKeys) {
    const RuleComponentDefinition hotKey = definition(TriggerKeys::inputHotKeyPressed.data(), {});
    const struct {
        const char* key;
        bool needsAccessibility;
    } cases[] = {
        {"keycode:48;modifiers:command;display:Tab", true},
        {"keycode:48;modifiers:command,shift;display:Tab", true},
        {"keycode:48;modifiers:option;display:Tab", false},
        {"keycode:48;modifiers:command,option;display:Tab", false},
        {"keycode:49;modifiers:command;display:Space", false},
    };
    for (const auto& c : cases) {
        const RuleComponentValue::Dictionary values{
            {u"key"_s, RuleComponentValue::string(QString::fromLatin1(c.key))}};
        EXPECT_EQ(configuredPermissions(hotKey, values),
                  c.needsAccessibility ? QList{Permission::accessibility} : QList<Permission>{})
            << c.key;
    }
}

TEST(ReferencedVariablesTest, CommonVariablesOfWaitsAndCapturesAddTheirPermissions) {
    const RuleComponentDefinition wait = definition("action.control.wait-until", {Permission::notifications});
    const auto waitValues =
        *test::value(R"({"variableSource": "common", "variableKey": "common.focused-window-x",
                                            "operator": "greaterThan", "operand": 3})")
             .asDictionary();
    EXPECT_EQ(configuredPermissions(wait, waitValues),
              (QList{Permission::notifications, Permission::accessibility}));

    const RuleComponentDefinition capture =
        definition("action.image.capture-screen-or-window", {Permission::screenRecording});
    const auto captureOf = [&](const char* target) {
        return configuredPermissions(capture, {{u"captureTarget"_s, test::value(target)}});
    };
    EXPECT_EQ(
        captureOf(
            R"({"kind": "window", "variableSource": "common", "variableKey": "common.focused-window"})"),
        (QList{Permission::screenRecording, Permission::accessibility}));
    EXPECT_EQ(captureOf(R"({"kind": "screen"})"), QList{Permission::screenRecording});
    EXPECT_EQ(captureOf("{\"kind\": \"window\", " OUTPUT_KEYS("action.chrome-open-new-window.window") "}"),
              QList{Permission::screenRecording});
    // Without a stored target the capture reads as the default screen capture.
    EXPECT_EQ(configuredPermissions(capture, RuleComponentValue::Dictionary{}),
              QList{Permission::screenRecording});
}

TEST(ReferencedVariablesTest, ScopedVariablesAddTheirPermissionsOnceAfterTheDefinitions) {
    RuleAvailableVariable window;
    window.reference = output(u"action.test.window"_s);
    window.requiredPermissions = {Permission::screenRecording, Permission::accessibility};
    RuleVariableScope scope;
    scope.actionVariableGroups.append({test::uuid(1), test::uuid(2), u"Test"_s, {window}});

    const RuleComponentDefinition action =
        definition("action.test.act", {Permission::accessibility},
                   {definedParameter(u"first"_s, u"First"_s, RuleValueSchema::windowTarget(), true),
                    definedParameter(u"second"_s, u"Second"_s, RuleValueSchema::number(), true),
                    definedParameter(u"third"_s, u"Third"_s, RuleValueSchema::number(), true)});
    const RuleComponentValue::Dictionary values{
        {u"first"_s, test::value("{\"source\": \"specific-window\", " OUTPUT_KEYS("action.test.window") "}")},
        {u"second"_s,
         test::value("{\"source\": \"variable\", \"variable\": {" OUTPUT_KEYS("action.test.window") "}}")},
        {u"third"_s, test::value("{\"source\": \"variable\", \"variable\": {" OTHER_OUTPUT_KEYS(
                         "action.test.window") "}}")},
    };
    EXPECT_EQ(variableRequiredPermissions(&scope, action, values),
              (QList{Permission::accessibility, Permission::screenRecording}));
    EXPECT_EQ(variableRequiredPermissions(nullptr, action, values), QList{Permission::accessibility});
}
