#include "model/catalog/trigger_keys.h"
#include "model/definitions/rule_component_definition.h"
#include "model/definitions/rule_component_support_state.h"
#include "model/definitions/rule_variable_definition.h"
#include "model/json/json_coding.h"
#include "model/qt_printers.h"
#include "model/test_values.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;

namespace {

QJsonObject json(const char* text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

RuleComponentDefinition sampleDefinition() {
    RuleComponentDefinition definition;
    definition.key = RuleComponentKey(u"action.sample.run"_s);
    definition.kind = RuleComponentKind::action;
    definition.category = RuleComponentCategory{u"Text"_s};
    definition.pickerGroup = u"Google Chrome"_s;
    definition.pickerGroupBundleIdentifier = u"com.google.Chrome"_s;
    definition.pickerGroupSortOrder = 1;
    definition.title = u"Run Sample"_s;
    definition.description = u"Runs a sample."_s;
    definition.inlineSummary = u"Run {mode}"_s;
    definition.keywords = {u"sample"_s, u"AppleScript"_s};
    RuleParameterDefinition mode;
    mode.id = u"mode"_s;
    mode.title = u"Mode"_s;
    mode.valueType = RuleValueType::string;
    mode.schema = RuleValueSchema::caseMatching();
    mode.isRequired = true;
    mode.minimumItemCount = 0;
    mode.configuredValuePrefix = u"with"_s;
    mode.additionalItemPlaceholder = u"Add"_s;
    mode.requiredWhen = {{u"kind"_s, {u"file"_s, u"folder"_s}}};
    mode.acceptsAnyValueType = true;
    mode.requiredValueKey = u"payload"_s;
    mode.requiredValueTypeParameterID = u"type"_s;
    mode.requiredValueTypes = {{u"number"_s, {RuleValueType::number, RuleValueType::integer}}};
    mode.defaultValue = RuleComponentValue::string(u"exact"_s);
    definition.parameters = {mode};
    definition.defaultConfiguration.values = {{u"mode"_s, RuleComponentValue::string(u"ignore"_s)}};
    definition.requiredPermissions = {RuleSystemPermissionRequirement::accessibility,
                                      RuleSystemPermissionRequirement::automationSafari};
    definition.availability = RuleComponentAvailability::deprecated;
    definition.sortOrder = 7;
    return definition;
}

} // namespace

TEST(RuleComponentDefinitionTest, EveryFieldSurvivesWritingAndReading) {
    const RuleComponentDefinition definition = sampleDefinition();
    EXPECT_EQ(RuleComponentDefinition::fromJson(definition.toJson()), definition);

    RuleVariableDefinition variable;
    variable.key = u"common.clipboard-text"_s;
    variable.title = u"Clipboard Text"_s;
    variable.description = u"The text on the clipboard."_s;
    variable.conditionSubject = u"The clipboard"_s;
    variable.conditionOperandTitle = u"Text"_s;
    variable.inlineSummary = u"{subject} {operator} {operand}"_s;
    variable.valueType = RuleValueType::string;
    variable.schema = RuleValueSchema::text();
    variable.isRequired = true;
    variable.categoryTitle = u"Clipboard"_s;
    variable.requiredPermissions = {RuleSystemPermissionRequirement::screenRecording};
    variable.usage = RuleVariableUsage::conditionOnly;
    EXPECT_EQ(RuleVariableDefinition::fromJson(variable.toJson()), variable);
}

TEST(RuleComponentDefinitionTest, MissingOptionalMembersTakeTheirDefaults) {
    const RuleParameterDefinition parameter = RuleParameterDefinition::fromJson(
        json(R"({"id": "count", "title": "Count", "valueType": "number"})"));
    EXPECT_EQ(parameter.schema, RuleValueSchema(RuleValueType::number));
    EXPECT_EQ(parameter.minimumItemCount, 1);
    EXPECT_FALSE(parameter.isRequired);
    EXPECT_FALSE(parameter.acceptsAnyValueType);
    EXPECT_TRUE(parameter.requiredWhen.empty());
    EXPECT_FALSE(parameter.defaultValue.has_value());

    EXPECT_EQ(RuleParameterDefinition::fromJson(
                  json(R"({"id": "n", "title": "N", "valueType": "number", "minimumItemCount": -3})"))
                  .minimumItemCount,
              0);

    const RuleVariableDefinition variable = RuleVariableDefinition::fromJson(json(
        R"({"key": "k", "title": "T", "inlineSummary": "s", "valueType": "string", "isRequired": false})"));
    EXPECT_EQ(variable.description, QString());
    EXPECT_EQ(variable.conditionSubject, QString());
    EXPECT_EQ(variable.usage, RuleVariableUsage::reusableValue);

    const RuleComponentDefinition component = RuleComponentDefinition::fromJson(
        json(R"({"key": "action.desktop.toggle", "kind": "action", "category": "Desktops", "title": "T",
                 "description": "D"})"));
    EXPECT_EQ(component.key.rawValue(), u"action.desktop.toggle-showing-desktop"_s)
        << "retired keys are mapped";
    EXPECT_EQ(component.availability, RuleComponentAvailability::available);
    EXPECT_TRUE(component.keywords.isEmpty());
    EXPECT_TRUE(component.defaultConfiguration.values.empty());
    EXPECT_FALSE(component.sortOrder.has_value());
}

TEST(RuleComponentDefinitionTest, MalformedRecordsFailToRead) {
    EXPECT_THROW(RuleVariableDefinition::fromJson(
                     json(R"({"key": "k", "title": "T", "inlineSummary": "s", "valueType": "string"})")),
                 RuleDecodingError)
        << "a variable needs isRequired";
    const char* components[] = {
        R"({"key": "trigger.system.wake", "kind": "Trigger", "category": "System", "title": "T", "description": "D"})",
        R"({"key": "trigger.system.wake", "kind": "trigger", "category": "System", "title": "T"})",
        R"({"key": "a", "kind": "trigger", "category": "System", "title": "T", "description": "D",
            "availability": "gone"})",
        R"({"key": "a", "kind": "trigger", "category": "System", "title": "T", "description": "D",
            "sortOrder": 1.5})",
    };
    for (const char* text : components) {
        EXPECT_THROW(RuleComponentDefinition::fromJson(json(text)), RuleDecodingError) << text;
    }
    const char* parameters[] = {
        R"({"id": "p", "title": "T", "valueType": "text"})",
        R"({"id": "p", "title": "T", "valueType": "string", "isRequired": "yes"})",
        R"({"id": "p", "title": "T", "valueType": "string", "requiredValueTypes": {"a": ["nul"]}})",
        R"({"id": "p", "title": "T", "valueType": "string", "requiredWhen": {"a": "x"}})",
    };
    for (const char* text : parameters) {
        EXPECT_THROW(RuleParameterDefinition::fromJson(json(text)), RuleDecodingError) << text;
    }
}

TEST(RuleComponentDefinitionTest, AFactoryIsNeverWrittenSoItIsLostOnReading) {
    RuleParameterDefinition parameter;
    parameter.id = u"onceDate"_s;
    parameter.title = u"Date & Time"_s;
    parameter.valueType = RuleValueType::date;
    parameter.schema = RuleValueSchema::dateTime();
    parameter.defaultValueFactory = RuleParameterDefaultValueFactory::dateOffset(300);

    EXPECT_FALSE(parameter.toJson().contains(u"defaultValueFactory"_s));
    const RuleParameterDefinition read = RuleParameterDefinition::fromJson(parameter.toJson());
    EXPECT_FALSE(read.defaultValueFactory.has_value());
    EXPECT_NE(read, parameter);

    EXPECT_EQ(RuleParameterDefaultValueFactory::timeOffset(300),
              RuleParameterDefaultValueFactory::timeOffset(300.0));
    EXPECT_NE(RuleParameterDefaultValueFactory::timeOffset(300),
              RuleParameterDefaultValueFactory::dateOffset(300));
    EXPECT_NE(RuleParameterDefaultValueFactory::timeOffset(300),
              RuleParameterDefaultValueFactory::timeOffset(301));
    EXPECT_EQ(RuleParameterDefaultValueFactory::currentDayList(),
              RuleParameterDefaultValueFactory::currentDayList());
}

TEST(RuleComponentSupportStateTest, FollowsTheWantedKindAndTheAvailability) {
    RuleComponentDefinition wake;
    wake.key = RuleComponentKey(TriggerKeys::systemWake);
    wake.kind = RuleComponentKind::trigger;
    wake.title = u"Wake"_s;
    RuleComponentDefinition old = wake;
    old.key = RuleComponentKey(u"trigger.system.old"_s);
    old.availability = RuleComponentAvailability::deprecated;
    RuleComponentDefinition gone = wake;
    gone.key = RuleComponentKey(u"trigger.system.gone"_s);
    gone.availability = RuleComponentAvailability::unsupported;
    const RuleComponentDefinitionsByKey definitions{{wake.key, wake}, {old.key, old}, {gone.key, gone}};

    const auto stateOf = [&](const char* key, RuleComponentKind kind) {
        RuleComponentInstance instance;
        instance.key = RuleComponentKey(QString::fromUtf8(key));
        return RuleComponentSupportState::of(kind, definitions, instance);
    };
    EXPECT_EQ(stateOf(TriggerKeys::systemWake.data(), RuleComponentKind::trigger),
              RuleComponentSupportState::supported(wake));
    EXPECT_EQ(stateOf("trigger.system.old", RuleComponentKind::trigger),
              RuleComponentSupportState::deprecated(old));
    EXPECT_EQ(stateOf("trigger.system.gone", RuleComponentKind::trigger),
              RuleComponentSupportState::unsupported(gone));
    EXPECT_EQ(stateOf(TriggerKeys::systemWake.data(), RuleComponentKind::action),
              RuleComponentSupportState::unknown());
    EXPECT_EQ(stateOf("trigger.system.nothing", RuleComponentKind::trigger),
              RuleComponentSupportState::unknown());

    RuleComponentDefinition reordered = old;
    reordered.sortOrder = 3;
    EXPECT_NE(RuleComponentSupportState::deprecated(old), RuleComponentSupportState::deprecated(reordered));
}

TEST(RuleComponentSupportStateTest, PresentationsNameTheComponentAndWhatToDo) {
    RuleComponentDefinition openURL;
    openURL.key = RuleComponentKey(u"action.web.open-url-test"_s);
    openURL.kind = RuleComponentKind::action;
    openURL.title = u"Open URL"_s;

    EXPECT_EQ(
        RuleComponentSupportState::supported(openURL).unavailablePresentation(RuleComponentKind::action),
        std::nullopt);
    EXPECT_EQ(
        RuleComponentSupportState::unsupported(openURL).unavailablePresentation(RuleComponentKind::action),
        (RuleComponentUnavailablePresentation{
            u"Unsupported action"_s, u"Open URL"_s, u"Unsupported action: \u201cOpen URL\u201d"_s,
            u"Remove or replace unsupported \u201cOpen URL\u201d."_s,
            RuleComponentUnavailableDetail::replaceOrRemove, std::nullopt}));
    EXPECT_EQ(
        RuleComponentSupportState::deprecated(openURL).unavailablePresentation(RuleComponentKind::action),
        (RuleComponentUnavailablePresentation{
            u"Deprecated action"_s, u"Open URL"_s, u"Deprecated action: \u201cOpen URL\u201d"_s,
            u"Remove or replace deprecated \u201cOpen URL\u201d."_s,
            RuleComponentUnavailableDetail::replaceOrRemove, std::nullopt}));
    EXPECT_EQ(RuleComponentSupportState::unknown().unavailablePresentation(RuleComponentKind::condition),
              (RuleComponentUnavailablePresentation{u"Unknown condition"_s, std::nullopt,
                                                    u"Unknown condition"_s, u"Select a valid condition."_s,
                                                    RuleComponentUnavailableDetail::updateOrReplace,
                                                    std::nullopt}));
}

TEST(RuleComponentSupportStateTest, AnUnavailableVariableIsNamedByItsTitleOrItsKey) {
    RuleVariableReference reference;
    reference.source = RuleVariableReference::Source::trigger;
    reference.key = u"trigger.input.clipboard-changed.text"_s;
    RuleVariableDefinition definition;
    definition.key = reference.key;
    definition.title = u"Clipboard Text"_s;

    const RuleComponentUnavailablePresentation fromTrigger =
        unavailableVariablePresentation(reference, &definition);
    EXPECT_EQ(fromTrigger.status, u"Invalid Variable **Clipboard Text** from a deleted trigger."_s);
    EXPECT_EQ(fromTrigger.previewText, u"Invalid Variable: **Clipboard Text**"_s);
    EXPECT_EQ(fromTrigger.validationMessage,
              u"Choose another variable or remove \u201cClipboard Text\u201d."_s);
    EXPECT_FALSE(fromTrigger.title.has_value());
    EXPECT_EQ(fromTrigger.detail, RuleComponentUnavailableDetail::replaceOrRemove);

    reference.source = RuleVariableReference::Source::common;
    const RuleComponentUnavailablePresentation unknown = unavailableVariablePresentation(reference, nullptr);
    EXPECT_EQ(unknown.status,
              u"Invalid Variable **trigger.input.clipboard-changed.text** from a deleted action."_s);
}
