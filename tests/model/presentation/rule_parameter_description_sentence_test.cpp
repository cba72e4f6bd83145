#include "model/configurations/rule_region_configuration.h"
#include "model/pinned_locale.h"
#include "model/presentation/rule_parameter_description.h"
#include "model/presentation_test_support.h"
#include "model/qt_printers.h"
#include "model/test_values.h"
#include "shared/localization.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace mivo;
using namespace mivo::test;

namespace {

using Value = RuleComponentValue;
using Segment = RuleComponentDescriptionSegment;

RuleValueSchema schemaWith(RuleValueType type, RuleValueDisplay display) {
    return RuleValueSchema(RuleValueSchema::Init{.valueType = type, .display = display});
}

class ParameterSentenceTest : public PinnedLocaleTest {
protected:
    void SetUp() override {
        PinnedLocaleTest::SetUp();
        installLocalizationSettings(nullptr);
        scope.variables.insert(QStringLiteral("volume"),
                               {QStringLiteral("Volume Level"), RuleValueSchema::number()});
    }

    RuleRenderedParameter render(const RuleParameterDefinition& definition, const Value& value,
                                 bool redacts = false) {
        RuleComponentInstance instance;
        instance.configuration.values = {{definition.id, value}};
        const RuleSentenceContext context{scope, displayContext, configuredWhenPresent, redacts};
        return parameterDescription(definition, instance, {definition}, context);
    }

    static bool configuredWhenPresent(const Value::Dictionary& values,
                                      const RuleParameterDefinition& definition) {
        const auto found = values.find(definition.id);
        return found != values.end() && !found->second.isNull();
    }

    FakeVariableLookup scope;
    RuleValueDisplayContext displayContext;
};

TEST_F(ParameterSentenceTest, CheckboxesReadAsLowerCasePhrases) {
    const auto box = parameter(QStringLiteral("wait"), QStringLiteral("Wait Until Done"),
                               schemaWith(RuleValueType::boolean, RuleValueDisplay::checkbox));
    EXPECT_EQ(describe(render(box, Value::boolean(true)).parts), QStringList{"tag(wait until done)"});
    EXPECT_EQ(describe(render(box, Value::boolean(false)).parts), QStringList{"tag(do not wait until done)"});
    EXPECT_EQ(describe(render(box, Value::string(QStringLiteral("yes"))).parts),
              QStringList{"tag?(Wait Until Done)"});
    // Acronyms and inner capitals keep their case inside the sentence.
    const auto sync = parameter(QStringLiteral("sync"), QStringLiteral("Sync Over Wi-Fi Using URL"),
                                schemaWith(RuleValueType::boolean, RuleValueDisplay::checkbox));
    EXPECT_EQ(describe(render(sync, Value::boolean(false)).parts),
              QStringList{"tag(do not sync over Wi-Fi using URL)"});
}

TEST_F(ParameterSentenceTest, AnImageNotChosenYetReadsAsItsParameterTitle) {
    const auto source = parameter(QStringLiteral("sourceImage"), QStringLiteral("Source Image"),
                                  schemaWith(RuleValueType::dictionary, RuleValueDisplay::imageSource));
    EXPECT_EQ(describe(render(source, value(R"({"source": "image", "path": ""})")).parts),
              QStringList{"tag?(Source Image)"});
}

TEST_F(ParameterSentenceTest, RuleTargetsAndBoundNumbersWinOverTheDisplay) {
    const auto target =
        parameter(QStringLiteral("targetRuleID"), QStringLiteral("Rule"), RuleValueSchema::text());
    EXPECT_EQ(describe(render(target, Value::string(QStringLiteral("nope"))).parts),
              QStringList{"tag?(Rule)"});

    const auto volume =
        parameter(QStringLiteral("volume"), QStringLiteral("Volume"), RuleValueSchema::percentage());
    const Value bound =
        value(R"({"source": "variable", "variable": {"variableSource": "common", "variableKey": "volume"}})");
    const auto rendered = render(volume, bound);
    EXPECT_EQ(describe(rendered.parts), QStringList{"var(Volume Level)"});
    EXPECT_TRUE(rendered.parts[0].infoHelp);
}

TEST_F(ParameterSentenceTest, ImageResizeChecksItsBounds) {
    const auto resize =
        parameter(QStringLiteral("resize"), QStringLiteral("Resize"), RuleValueSchema::imageResize());
    const auto scaled = [&](int scale) {
        return render(resize, value(QStringLiteral(R"({"resizeMode": "percentage", "scale": %1})")
                                        .arg(scale)
                                        .toUtf8()
                                        .constData()))
            .parts[0];
    };
    EXPECT_EQ(describe(scaled(0)), QStringLiteral("tag?(to 0%)"));
    EXPECT_EQ(describe(scaled(1)), QStringLiteral("tag(to 1%)"));
    EXPECT_EQ(describe(scaled(1000)), QStringLiteral("tag(to 1,000%)"));
    EXPECT_FALSE(scaled(1001).isConfigured);
    EXPECT_EQ(
        render(resize, value(R"({"resizeMode": "fit-within", "maximumWidth": 800, "maximumHeight": 600})"))
            .text,
        QStringLiteral("within width 800 px and height 600 px"));
}

TEST_F(ParameterSentenceTest, CompositeDisplaysRenderTheirOwnWords) {
    displayContext.screenTitlesByIdentifier = {{QStringLiteral("DP-1"), QStringLiteral("Left Monitor")}};
    const QString centre =
        RuleRegionPositionConfiguration::fromComponentValue(value(R"({"positionMode": "center"})"))
            .summary(QStringLiteral("px"));
    const QString odd = RuleRegionSizeConfiguration::fromComponentValue(
                            value(R"({"sizeMode": "Fixed", "width": 5, "height": 5})"))
                            .summary(QStringLiteral("px"));
    struct Case {
        const char* name;
        RuleValueSchema schema;
        Value value;
        QStringList parts;
        QString text;
    };
    const QList<Case> cases = {
        {"named device",
         RuleValueSchema::audioOutputDevice(),
         value(R"({"uid": "a", "name": "Headset"})"),
         {"tag(Headset)"},
         "Headset"},
        {"unnamed device",
         RuleValueSchema::audioOutputDevice(),
         value(R"({"uid": "a"})"),
         {"tag(Audio Output Device)"},
         "Audio Output Device"},
        {"no device",
         RuleValueSchema::audioOutputDevice(),
         Value::string(QStringLiteral("a")),
         {"tag?(Setting)"},
         "Setting"},
        {"jpeg", RuleValueSchema::imageConversion(), value(R"({"format": "jpeg"})"), {"tag(JPEG)"}, "JPEG"},
        {"no format", RuleValueSchema::imageConversion(), value("{}"), {"tag(PNG)"}, "PNG"},
        {"unknown format",
         RuleValueSchema::imageConversion(),
         value(R"({"format": "webp"})"),
         {"tag?(PNG)"},
         "PNG"},
        {"centre",
         RuleValueSchema::regionPosition(),
         value(R"({"positionMode": "center"})"),
         {"text(from the)", "tag(" + centre + ")"},
         "from the " + centre},
        {"coordinates",
         RuleValueSchema::regionPosition(),
         value(R"({"positionMode": "coordinates", "x": -1, "y": 5})"),
         {"text(starting from the top-left at)", "tag?(-1 px, 5 px)"},
         "starting from the top-left at -1 px, 5 px"},
        {"unknown position",
         RuleValueSchema::regionPosition(),
         value(R"({"positionMode": "middle"})"),
         {"text(with position)", "unsupported(Unsupported)"},
         "with position Unsupported"},
        {"unknown size",
         RuleValueSchema::regionSize(),
         value(R"({"sizeMode": "Fixed", "width": 5, "height": 5})"),
         {"text(with a size of)", "unsupported(" + odd + ")"},
         "with a size of " + odd},
        {"preset",
         RuleValueSchema::windowPosition(),
         value(R"({"preset": "left-half"})"),
         {"tag(left half)"},
         "left half"},
        {"unknown preset",
         RuleValueSchema::windowPosition(),
         value(R"({"preset": "middle"})"),
         {"tag(Position)"},
         "Position"},
        {"size",
         RuleValueSchema::windowSize(),
         value(R"({"width": 800, "height": 600})"),
         {"tag(800 \u00D7 600)"},
         "800 \u00D7 600"},
        {"no size",
         RuleValueSchema::windowSize(),
         Value::string(QStringLiteral("big")),
         {"tag(Size)"},
         "Size"},
        {"known screen",
         RuleValueSchema::screen(),
         Value::string(QStringLiteral("DP-1")),
         {"tag(Left Monitor)"},
         "Left Monitor"},
        {"unknown screen",
         RuleValueSchema::screen(),
         Value::string(QStringLiteral("HDMI-2")),
         {"tag(Screen)"},
         "Screen"},
    };
    for (const Case& test : cases) {
        const auto rendered =
            render(parameter(QStringLiteral("setting"), QStringLiteral("Setting"), test.schema), test.value);
        EXPECT_EQ(describe(rendered.parts), test.parts) << test.name;
        EXPECT_EQ(rendered.text, test.text) << test.name;
    }

    // A modifier slot with nothing held leaves no trace, not even an empty token.
    const auto modifiers = parameter(QStringLiteral("modifiers"), QStringLiteral("Modifiers"),
                                     schemaWith(RuleValueType::string, RuleValueDisplay::modifierPicker));
    EXPECT_EQ(render(modifiers, Value::string(QStringLiteral("shift"))).text,
              QStringLiteral("while holding Shift"));
    EXPECT_EQ(render(modifiers, Value::string(QStringLiteral("nothing"))), RuleRenderedParameter{});
}

TEST_F(ParameterSentenceTest, PlainSentencesCloseUpPunctuationAndDropEmptySlots) {
    const auto key = parameter(QStringLiteral("key"), QStringLiteral("Key"), RuleValueSchema::text());
    const auto modifiers = parameter(QStringLiteral("modifiers"), QStringLiteral("Modifiers"),
                                     schemaWith(RuleValueType::string, RuleValueDisplay::modifierPicker));
    RuleComponentInstance instance;
    instance.configuration.values = {{QStringLiteral("key"), Value::string(QStringLiteral("K"))},
                                     {QStringLiteral("modifiers"), Value::string(QString())}};
    const QList<RuleParameterDefinition> parameters{key, modifiers};
    const QList<Segment> segments{Segment::text(QStringLiteral("Press")),
                                  Segment::parameter(key),
                                  Segment::parameter(modifiers),
                                  Segment::text(QStringLiteral(",")),
                                  Segment::text(QStringLiteral("then wait")),
                                  Segment::text(QStringLiteral("."))};
    const RuleSentenceContext plain{scope, displayContext, configuredWhenPresent, false};
    EXPECT_EQ(descriptionPlainText(instance, parameters, segments, plain),
              QStringLiteral("Press K, then wait."));

    instance.configuration.values[QStringLiteral("modifiers")] =
        Value::string(QStringLiteral("command,shift"));
    EXPECT_EQ(descriptionPlainText(instance, parameters, segments, plain),
              QStringLiteral("Press K while holding Shift+Super, then wait."));

    const RuleSentenceContext redacted{scope, displayContext, configuredWhenPresent, true};
    EXPECT_EQ(descriptionPlainText(instance, parameters, segments, redacted),
              QStringLiteral("Press Redacted while holding Shift+Super, then wait."));
    EXPECT_FALSE(descriptionPlainText(instance, parameters, {Segment::text(QStringLiteral("   "))}, plain));
}

TEST_F(ParameterSentenceTest, RedactedSentencesHoldNoUserPaths) {
    const auto image =
        parameter(QStringLiteral("image"), QStringLiteral("Image"), RuleValueSchema::imageSource());
    const auto file =
        parameter(QStringLiteral("file"), QStringLiteral("File"), RuleValueSchema::fileResource());
    const auto folder = parameter(QStringLiteral("folder"), QStringLiteral("Folder"),
                                  schemaWith(RuleValueType::string, RuleValueDisplay::folderPicker));
    RuleComponentInstance instance;
    instance.configuration.values = {
        {QStringLiteral("image"), value(R"({"source": "folder", "folderPath": "/home/ada/Scans",
                                            "nameFilter": {"source": "custom-text", "text": "passport"},
                                            "typeFilter": "png", "selection": "newest"})")},
        {QStringLiteral("file"), value(R"({"source": "selected", "path": "/home/ada/taxes.pdf"})")},
        {QStringLiteral("folder"), Value::string(QStringLiteral("/home/ada/Private"))},
    };
    const QList<RuleParameterDefinition> parameters{image, file, folder};
    const QList<Segment> segments{Segment::text(QStringLiteral("Copy")), Segment::parameter(image),
                                  Segment::text(QStringLiteral("and")),  Segment::parameter(file),
                                  Segment::text(QStringLiteral("to")),   Segment::parameter(folder)};
    const RuleSentenceContext redacted{scope, displayContext, configuredWhenPresent, true};
    const QString sentence = *descriptionPlainText(instance, parameters, segments, redacted);
    EXPECT_EQ(sentence,
              QStringLiteral("Copy the newest image in Folder, name Name, type PNG and File to Redacted"));
    for (const char* secret : {"ada", "passport", "taxes", "Scans", "Private"}) {
        EXPECT_FALSE(sentence.contains(QString::fromUtf8(secret))) << secret;
    }
}

} // namespace
