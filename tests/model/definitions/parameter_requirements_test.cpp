#include "model/catalog/definition_conventions.h"
#include "model/definitions/parameter_requirements.h"
#include "model/test_values.h"
#include "platform/sim/simulated_input_sources.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using test::value;

namespace {

struct Case {
    const char* label;
    RuleComponentValue::Dictionary values;
    bool expected;
};

RuleComponentValue::Dictionary stored(const QString& id, const char* json) { return {{id, value(json)}}; }

void expectConfigured(const RuleParameterDefinition& parameter, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(hasConfiguredValue(parameter, c.values), c.expected)
            << parameter.id.toStdString() << ": " << c.label;
    }
}

RuleParameterDefinition parameter(const QString& id, const RuleValueSchema& schema, bool isRequired = false) {
    return definedParameter(id, id, schema, isRequired);
}

} // namespace

TEST(ParameterRequirementsTest, RequiredWhenEveryConditionHoldsAStringItLists) {
    RuleParameterDefinition path = parameter(u"path"_s, RuleValueSchema::text());
    path.requiredWhen = {{u"mode"_s, {u"file"_s, u"folder"_s}}};
    EXPECT_TRUE(isParameterRequired(path, {{u"mode"_s, value(R"("folder")")}}));
    EXPECT_FALSE(isParameterRequired(path, {}));
    EXPECT_FALSE(isParameterRequired(path, {{u"mode"_s, value(R"("text")")}}));
    EXPECT_FALSE(isParameterRequired(path, {{u"mode"_s, RuleComponentValue::stringList({u"folder"_s})}}));

    path.requiredWhen.emplace(u"kind"_s, QStringList{u"local"_s});
    EXPECT_FALSE(isParameterRequired(path, {{u"mode"_s, value(R"("file")")}}));
    EXPECT_TRUE(
        isParameterRequired(path, {{u"mode"_s, value(R"("file")")}, {u"kind"_s, value(R"("local")")}}));

    path.requiredWhen.clear();
    path.isRequired = true;
    EXPECT_TRUE(isParameterRequired(path, {}));
}

TEST(ParameterRequirementsTest, ListsRespectCardinalityAndRequirement) {
    RuleParameterDefinition single = parameter(u"items"_s, RuleValueSchema(RuleValueType::array));
    EXPECT_FALSE(hasConfiguredValue(single, stored(u"items"_s, R"(["a", "b"])")));
    EXPECT_TRUE(hasConfiguredValue(single, stored(u"items"_s, R"(["a"])")));
    single.isRequired = true;
    EXPECT_FALSE(satisfiesCardinality(single, stored(u"items"_s, "[]")));
    EXPECT_FALSE(satisfiesCardinality(single, stored(u"items"_s, R"("a")")));
    EXPECT_TRUE(satisfiesCardinality(single, {}));

    RuleParameterDefinition excluded = parameter(u"excluded"_s, RuleValueSchema::applicationList());
    excluded.minimumItemCount = 0;
    expectConfigured(excluded,
                     {
                         {"empty optional list", stored(u"excluded"_s, "[]"), true},
                         {"named apps", stored(u"excluded"_s, R"([{"$app": {"name": "Mail"}}])"), true},
                         {"blank app", stored(u"excluded"_s, R"([{"$app": {"name": " "}}])"), false},
                         {"not apps", stored(u"excluded"_s, R"(["Mail"])"), false},
                     });
    excluded.isRequired = true;
    EXPECT_FALSE(hasConfiguredValue(excluded, stored(u"excluded"_s, "[]")));
}

TEST(ParameterRequirementsTest, OptionsModifiersAndHotkeysNeedTheirExactForms) {
    expectConfigured(parameter(u"format"_s, RuleValueSchema::colorFormat()),
                     {
                         {"known option", stored(u"format"_s, R"("hex")"), true},
                         {"unknown option", stored(u"format"_s, R"("c")"), false},
                         {"integer", stored(u"format"_s, "1"), false},
                         {"missing", {}, false},
                     });
    expectConfigured(parameter(u"modifiers"_s, RuleValueSchema(RuleValueSchema::Init{
                                                   .valueType = RuleValueType::string,
                                                   .display = RuleValueDisplay::modifierPicker})),
                     {
                         {"canonical", stored(u"modifiers"_s, R"("command,shift")"), true},
                         {"other order", stored(u"modifiers"_s, R"("shift,command")"), false},
                         {"capital", stored(u"modifiers"_s, R"("Command,shift")"), false},
                         {"space", stored(u"modifiers"_s, R"("command, shift")"), false},
                         {"empty", stored(u"modifiers"_s, R"("")"), true},
                     });
    expectConfigured(
        parameter(u"key"_s, RuleValueSchema::hotKey(), true),
        {
            {"command", stored(u"key"_s, R"("keycode:40;modifiers:command;display:K")"), true},
            {"shift alone", stored(u"key"_s, R"("keycode:40;modifiers:shift;display:K")"), false},
            {"no key code", stored(u"key"_s, R"("modifiers:command;display:K")"), false},
        });
}

TEST(ParameterRequirementsTest, AStoredInputSourceCountsBeforeTheDesktopListsIt) {
    SimulatedInputSources sources({{u"xkb:us"_s, u"English (US)"_s}});
    const RuleParameterDefinition inputSource =
        parameter(u"inputSource"_s, RuleValueSchema::inputSource(&sources), true);
    expectConfigured(inputSource, {
                                      {"listed", stored(u"inputSource"_s, R"("xkb:us")"), true},
                                      {"started later", stored(u"inputSource"_s, R"("fcitx5:pinyin")"), true},
                                      {"blank", stored(u"inputSource"_s, R"("  ")"), false},
                                      {"not text", stored(u"inputSource"_s, "3"), false},
                                  });
    // Other menus keep to their options.
    EXPECT_FALSE(hasConfiguredValue(parameter(u"other"_s, RuleValueSchema::inputSource(&sources)),
                                    stored(u"other"_s, R"("fcitx5:pinyin")")));
}

TEST(ParameterRequirementsTest, ApplicationsFollowTheirSchema) {
    QTemporaryDir installed;
    ASSERT_TRUE(installed.isValid());
    const RuleParameterDefinition urlApplication = parameter(u"app"_s, RuleValueSchema::urlApplication());
    const auto app = [](const QString& json) {
        return RuleComponentValue::Dictionary{{u"app"_s, value(json.toUtf8())}};
    };
    expectConfigured(
        urlApplication,
        {
            {"deleted path", app(uR"({"$app": {"path": "/nonexistent/Gone.desktop"}})"_s), false},
            {"existing path", app(uR"({"$app": {"path": "%1"}})"_s.arg(installed.path())), true},
            {"blank path, a name", app(uR"({"$app": {"name": "Firefox", "path": " "}})"_s), true},
            {"default sentinel", app(uR"({"$app": {"bundleIdentifier": "mivo.action.open-url.default"}})"_s),
             true},
            {"unspecified", app(uR"({"$app": {}})"_s), false},
        });
    const RuleComponentValue any = value(R"({"$app": {"bundleIdentifier": "mivo.trigger.application.any"}})");
    EXPECT_FALSE(
        hasConfiguredValue(parameter(u"app"_s, RuleValueSchema::runningApplication()), {{u"app"_s, any}}));
    EXPECT_TRUE(hasConfiguredValue(parameter(u"app"_s, RuleValueSchema::application()), {{u"app"_s, any}}));
    EXPECT_TRUE(hasConfiguredValue(parameter(u"app"_s, RuleValueSchema::runningApplication()),
                                   stored(u"app"_s, R"({"$app": {"name": "Mail"}})")));
}

TEST(ParameterRequirementsTest, NumbersAreCheckedAgainstTheirRange) {
    const RuleParameterDefinition count =
        parameter(u"count"_s, RuleValueSchema(RuleValueSchema::Init{.valueType = RuleValueType::number,
                                                                    .range = RuleValueRange{1, 10, 1}}));
    expectConfigured(
        count, {
                   {"number 5", stored(u"count"_s, R"({"$number": 5})"), true},
                   {"integer 5", stored(u"count"_s, "5"), true},
                   {"0", stored(u"count"_s, "0"), false},
                   {"10.5", stored(u"count"_s, "10.5"), false},
                   {"text 5", stored(u"count"_s, R"("5")"), false},
                   {"from a variable",
                    stored(u"count"_s, R"({"source": "variable", "variable": {"variableSource": "common",
                                                        "variableKey": "common.clipboard-text"}})"),
                    true},
                   {"a sourced number", stored(u"count"_s, R"({"source": "number", "number": 3})"), false},
               });
}

TEST(ParameterRequirementsTest, RequiredMembersNeedContentOfAPermittedType) {
    RuleParameterDefinition device = parameter(u"device"_s, RuleValueSchema::audioOutputDevice(), true);
    device.requiredValueKey = u"uid"_s;
    expectConfigured(device,
                     {
                         {"uid", stored(u"device"_s, R"({"uid": "alsa_output.usb", "name": "USB"})"), true},
                         {"blank uid", stored(u"device"_s, R"({"uid": " ", "name": "USB"})"), false},
                         {"no uid", stored(u"device"_s, R"({"name": "USB"})"), false},
                         {"empty", stored(u"device"_s, "{}"), false},
                     });

    RuleParameterDefinition variableValue =
        parameter(u"value"_s, RuleValueSchema(RuleValueType::dictionary), true);
    variableValue.requiredValueKey = u"payload"_s;
    variableValue.requiredValueTypeParameterID = u"type"_s;
    variableValue.requiredValueTypes = {{u"number"_s, {RuleValueType::number}}, {u"none"_s, {}}};
    const auto with = [](const char* type, const char* payload) {
        RuleComponentValue::Dictionary values{{u"value"_s, value(payload)}};
        if (type) {
            values.emplace(u"type"_s, value(type));
        }
        return values;
    };
    expectConfigured(variableValue,
                     {
                         {"integer for number", with(R"("number")", R"({"payload": 3})"), true},
                         {"text for number", with(R"("number")", R"({"payload": "3"})"), false},
                         {"no type chosen", with(nullptr, R"({"payload": "3"})"), true},
                         {"unlisted type", with(R"("text")", R"({"payload": "3"})"), true},
                         {"empty list admits nothing", with(R"("none")", R"({"payload": "3"})"), false},
                         {"null payload", with(nullptr, R"({"payload": null})"), false},
                         {"only a source", with(nullptr, R"({"payload": {"source": "variable"}})"), false},
                     });
}

TEST(ParameterRequirementsTest, ImageAndWindowFramesNeedValidSizes) {
    expectConfigured(
        parameter(u"resize"_s, RuleValueSchema::imageResize()),
        {
            {"scale 1000", stored(u"resize"_s, R"({"resizeMode": "percentage", "scale": 1000})"), true},
            {"scale 1001", stored(u"resize"_s, R"({"resizeMode": "percentage", "scale": 1001})"), false},
            {"scale 0", stored(u"resize"_s, R"({"resizeMode": "percentage", "scale": 0})"), false},
            {"defaults", stored(u"resize"_s, "{}"), true},
            {"unknown mode", stored(u"resize"_s, R"({"resizeMode": "stretch"})"), false},
        });
    expectConfigured(parameter(u"size"_s, RuleValueSchema::windowSize()),
                     {
                         {"screen width, custom height",
                          stored(u"size"_s, R"({"widthSource": "screen", "heightSource": "custom",
                                                "height": {"$number": 600}})"),
                          true},
                         {"height only", stored(u"size"_s, R"({"height": {"$number": 600}})"), false},
                         {"not a dictionary", stored(u"size"_s, R"("600")"), false},
                     });
    expectConfigured(parameter(u"position"_s, RuleValueSchema::windowPosition()),
                     {
                         {"preset", stored(u"position"_s, R"({"preset": "left-half"})"), true},
                         {"unknown preset", stored(u"position"_s, R"({"preset": "middle"})"), false},
                     });
    expectConfigured(parameter(u"format"_s, RuleValueSchema::imageConversion()),
                     {
                         {"missing format", stored(u"format"_s, "{}"), true},
                         {"unknown format", stored(u"format"_s, R"({"format": "bmp"})"), false},
                     });
}

TEST(ParameterRequirementsTest, ContentAndValuesByType) {
    const RuleParameterDefinition text =
        parameter(u"text"_s, RuleValueSchema::textOrVariableSource(RuleValueCardinality::multiple), true);
    expectConfigured(
        text, {
                  {"typed text", stored(u"text"_s, R"([{"source": "custom-text", "text": "Hi"}])"), true},
                  {"empty fragment", stored(u"text"_s, R"([{"source": "custom-text", "text": ""}])"), false},
              });
    EXPECT_FALSE(hasContent(value(R"({"source": "variable"})")));
    EXPECT_TRUE(hasContent(value(R"({"source": "variable", "variableKey": "k"})")));
    EXPECT_FALSE(hasContent(value("[]")));
    EXPECT_FALSE(hasContent(value(R"(["a", ""])")));
    EXPECT_TRUE(isConfiguredValue(RuleValueType::string, true, value("0")));
    EXPECT_FALSE(isConfiguredValue(RuleValueType::string, true, value("null")));
    EXPECT_FALSE(
        isConfiguredValue(RuleValueType::stringList, false, RuleComponentValue::stringList({u" "_s})));
    EXPECT_TRUE(isConfiguredValue(RuleValueType::number, false, value("3")));
    EXPECT_FALSE(isConfiguredValue(RuleValueType::integer, false, value("3.5")));
}
