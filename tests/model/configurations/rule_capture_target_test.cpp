#include "model/configurations/rule_capture_target.h"
#include "model/test_values.h"
#include "shared/localization.h"

#include <gtest/gtest.h>

using namespace mivo;
using test::value;

namespace {

#define NODE "11111111-2222-3333-4444-555555555555"
#define INSTANCE "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"

const RuleVariableReference kFocusedWindow{RuleVariableReference::Source::common, std::nullopt, std::nullopt,
                                           QStringLiteral("common.focused-window")};

const char* const kDefaultEncoding =
    R"({"kind": "screen", "screenMode": "full-screen", "positionMode": "center", "sizeMode": "percentage",
        "variableSource": "common", "variableKey": "common.focused-window"})";

} // namespace

TEST(RuleCaptureTargetTest, DefaultRecordAndItsEncoding) {
    EXPECT_EQ(RuleCaptureTarget::defaultComponentValue(), value(kDefaultEncoding));
    for (const char* stored : {"null", R"("full-screen")", "{}", "[1]"}) {
        const RuleCaptureTarget target = RuleCaptureTarget::fromComponentValue(value(stored));
        EXPECT_EQ(target, RuleCaptureTarget::defaultTarget()) << stored;
        EXPECT_EQ(target.variable, kFocusedWindow) << stored;
        EXPECT_EQ(target.componentValue(), value(kDefaultEncoding)) << stored;
        EXPECT_FALSE(target.isConfigured()) << stored; // no screen chosen yet
    }
}

TEST(RuleCaptureTargetTest, Completeness) {
    struct Case {
        const char* stored;
        bool isConfigured;
    };
    const Case cases[] = {
        {R"({"kind": "window"})", true}, // the focused window
        {R"({"kind": "  window\n"})", true},
        {R"({"kind": "Window", "screenMode": "capture-on-run"})", true}, // a screen capture
        {R"({"kind": "Window"})", false},
        {R"({"kind": "window", "variableSource": "trigger", "variableKey": "trigger.w", "producerNodeID": ")" NODE
         R"(", "producerInstanceID": ")" INSTANCE R"("})",
         true},
        {R"({"kind": "screen", "screenMode": "capture-on-run"})", true},
        {R"({"kind": "screen", "screen": "1"})", true},
        {R"({"kind": "screen", "screen": "   "})", false},
        {R"({"kind": "screen", "screen": "1", "screenMode": "specified-area", "x": 10, "y": 20, "width": 300,
             "height": 200})",
         true},
        {R"({"kind": "screen", "screen": "1", "screenMode": "specified-area", "x": 10, "y": 20, "width": 0,
             "height": 200})",
         false},
        {R"({"kind": "screen", "screen": "1", "screenMode": "specified-area", "width": 50, "height": 50})",
         true},
        {R"({"kind": "screen", "screen": "1", "screenMode": "specified-area", "x": -1, "y": 0, "width": 5,
             "height": 5})",
         false},
        {R"({"kind": "screen", "screen": "1", "screenMode": "specified-area"})", false}, // no size
        // An unknown screen mode falls back to the full screen.
        {R"({"kind": "screen", "screen": "1", "screenMode": "Specified-Area"})", true},
        // A held position mode spoils a specified area only.
        {R"({"kind": "screen", "screen": "1", "screenMode": "specified-area", "positionMode": "corner", "x": 5,
             "y": 5, "width": 5, "height": 5})",
         false},
        {R"({"kind": "screen", "screen": "1", "positionMode": "corner", "x": 5})", true},
        {R"({"kind": "screen", "screen": "1", "screenMode": "specified-area", "sizeMode": "auto", "x": 5,
             "y": 5, "width": 5, "height": 5})",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleCaptureTarget::fromComponentValue(value(c.stored)).isConfigured(), c.isConfigured)
            << c.stored;
    }
}

TEST(RuleCaptureTargetTest, ModesFollowTheStoredNumbersWhenMissing) {
    const auto target = RuleCaptureTarget::fromComponentValue(
        value(R"({"kind": "screen", "screen": " 7 ", "screenMode": "specified-area", "x": 10, "y": 20,
                  "width": 300, "height": 200})"));
    EXPECT_EQ(target.screenIdentifier, "7");
    EXPECT_EQ(target.screenMode, RuleCaptureScreenMode::specifiedArea);
    EXPECT_EQ(target.positionMode, RuleRegionPositionMode::coordinates);
    EXPECT_EQ(target.sizeMode, RuleRegionSizeMode::fixed);
    EXPECT_EQ(target.x, 10.0);
    EXPECT_EQ(target.height, 200.0);

    const auto onlyWidth = RuleCaptureTarget::fromComponentValue(value(R"({"width": 3})"));
    EXPECT_EQ(onlyWidth.positionMode, RuleRegionPositionMode::center);
    EXPECT_EQ(onlyWidth.sizeMode, RuleRegionSizeMode::fixed);
    // A stored mode wins over the numbers.
    const auto stated =
        RuleCaptureTarget::fromComponentValue(value(R"({"positionMode": "center", "sizeMode": "percentage",
                                                        "x": 1, "width": 3})"));
    EXPECT_EQ(stated.positionMode, RuleRegionPositionMode::center);
    EXPECT_EQ(stated.sizeMode, RuleRegionSizeMode::percentage);
}

TEST(RuleCaptureTargetTest, HeldModeTextsSurviveAndInvalidateTheRegion) {
    const auto target = RuleCaptureTarget::fromComponentValue(
        value(R"({"kind": "screen", "screen": "1", "screenMode": "specified-area", "positionMode": " corner ",
                  "sizeMode": "auto", "x": 5, "y": 6, "width": 7, "height": 8})"));
    EXPECT_EQ(target.positionMode, RuleRegionPositionMode::coordinates);
    EXPECT_EQ(target.unsupportedPositionModeRawValue, "corner"); // trimmed
    EXPECT_EQ(target.sizeMode, RuleRegionSizeMode::fixed);
    EXPECT_EQ(target.unsupportedSizeModeRawValue, "auto");
    EXPECT_EQ(target.regionPosition().unsupportedModeRawValue, "corner");
    EXPECT_FALSE(target.regionPosition().isValid());
    EXPECT_EQ(target.regionSize().unsupportedModeRawValue, "auto");
    EXPECT_EQ(target.regionSize().width, 7.0);
    EXPECT_FALSE(target.regionSize().isValid());

    const RuleComponentValue encoded = target.componentValue();
    EXPECT_EQ(encoded, value(R"({"kind": "screen", "screen": "1", "screenMode": "specified-area",
                                 "positionMode": "corner", "sizeMode": "auto", "x": {"$number": 5},
                                 "y": {"$number": 6}, "width": {"$number": 7}, "height": {"$number": 8},
                                 "variableSource": "common", "variableKey": "common.focused-window"})"));
    EXPECT_EQ(RuleCaptureTarget::fromComponentValue(encoded), target);
}

TEST(RuleCaptureTargetTest, KeepsEveryFieldWhateverTheKind) {
    const auto target = RuleCaptureTarget::fromComponentValue(
        value(R"({"kind": "window", "screen": "2", "screenMode": "capture-on-run", "x": "10", "y": 4.5,
                  "extra": true, "variableSource": "action", "variableKey": "action.x.window",
                  "producerNodeID": ")" NODE R"(", "producerInstanceID": ")" INSTANCE R"("})"));
    EXPECT_EQ(target.kind, RuleSpatialTargetKind::window);
    EXPECT_FALSE(target.x); // a text is no number
    EXPECT_EQ(target.y, 4.5);
    ASSERT_TRUE(target.variable);
    EXPECT_EQ(target.variable->source, RuleVariableReference::Source::action);
    EXPECT_EQ(target.componentValue(),
              value(R"({"kind": "window", "screen": "2", "screenMode": "capture-on-run",
                        "positionMode": "coordinates", "sizeMode": "percentage", "y": {"$number": 4.5},
                        "variableSource": "action", "variableKey": "action.x.window",
                        "producerNodeID": ")" NODE R"(", "producerInstanceID": ")" INSTANCE R"("})"));

    // A reference that does not read is replaced by the focused window.
    const auto incomplete = RuleCaptureTarget::fromComponentValue(
        value(R"({"kind": "window", "variableSource": "trigger", "variableKey": "trigger.w"})"));
    EXPECT_EQ(incomplete.variable, kFocusedWindow);
}

TEST(RuleCaptureTargetTest, RecordsBuiltInCodeEncodeWithoutFailing) {
    RuleCaptureTarget target = RuleCaptureTarget::defaultTarget();
    target.x = std::numeric_limits<double>::infinity();
    target.width = std::nan("");
    target.variable = RuleVariableReference{RuleVariableReference::Source::trigger, std::nullopt,
                                            std::nullopt, QStringLiteral("trigger.w")};
    target.kind = RuleSpatialTargetKind::window;
    EXPECT_FALSE(target.isConfigured()); // a trigger reference needs its producer ids
    const RuleComponentValue encoded = target.componentValue();
    const auto* entries = encoded.asDictionary();
    ASSERT_TRUE(entries);
    EXPECT_FALSE(entries->contains(QStringLiteral("x")));
    EXPECT_FALSE(entries->contains(QStringLiteral("width")));
}

TEST(RuleCaptureTargetTest, ScreenModeOptions) {
    ASSERT_EQ(allCases<RuleCaptureScreenMode>().size(), 3u);
    const RuleValueOption area = option(RuleCaptureScreenMode::specifiedArea);
    EXPECT_EQ(area.key, "specified-area");
    EXPECT_EQ(area.title, "Specified Area");
    EXPECT_EQ(area.sentenceTitle, "specified area");
    EXPECT_FALSE(area.description);
    EXPECT_EQ(option(RuleCaptureScreenMode::captureOnRun).title, "Capture on Run");
    EXPECT_EQ(fromRawValue<RuleCaptureScreenMode>(u"full-screen"), RuleCaptureScreenMode::fullScreen);
    EXPECT_FALSE(fromRawValue<RuleCaptureScreenMode>(u"Full-Screen"));

    // The menu's translated titles.
    for (RuleCaptureScreenMode mode : allCases<RuleCaptureScreenMode>()) {
        const RuleValueOption menuOption = option(mode);
        const QString key = QStringLiteral("option.") + menuOption.key + QStringLiteral(".title");
        EXPECT_EQ(localizedAppStringIn(AppLanguage::English, key, QString()), menuOption.title);
        EXPECT_NE(localizedAppStringIn(AppLanguage::SimplifiedChinese, key, QString()), menuOption.title);
    }
}
