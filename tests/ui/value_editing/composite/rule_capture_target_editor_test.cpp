#include "composite_test_support.h"
#include "ui/value_editing/composite/rule_capture_target_editor.h"

namespace mivo {
namespace {

using namespace test;
using Kind = RuleComponentInlineEditorPart::Kind;
using Fragment = RuleCaptureTargetEditorFragment;

RuleComponentValue number(double value) { return RuleComponentValue::number(value); }

/// Words as they stand, fragments by name.
QStringList describe(const QList<RuleComponentInlineEditorPart>& parts) {
    static const QMap<Fragment, QString> names{{Fragment::kind, "[kind]"},
                                               {Fragment::screen, "[screen]"},
                                               {Fragment::variable, "[window]"},
                                               {Fragment::screenMode, "[mode]"},
                                               {Fragment::regionPosition, "[position]"},
                                               {Fragment::regionSize, "[size]"}};
    QStringList shown;
    for (const RuleComponentInlineEditorPart& part : parts) {
        shown.append(part.kind == Kind::text ? part.text : names.value(part.captureFragment, "?"));
    }
    return shown;
}

RuleCaptureTargetFragmentEditor
editorOver(RecordedValue& stored,
           RuleScreenRegionCapturePurpose purpose = RuleScreenRegionCapturePurpose::screenshot) {
    return {Fragment::kind, stored.binding(), {}, purpose};
}

TEST(CaptureTargetEditor, TheSentenceFollowsTheStoredTarget) {
    const RuleParameterDefinition parameter =
        parameterWith("captureTarget", RuleValueSchema::captureTarget(), "Capture Target");
    struct Case {
        const char* name;
        RuleComponentValue stored;
        QStringList parts;
    };
    // The node's sentence reads the same: "screen from LEFT as full screen".
    const Case cases[] = {
        {"empty", {}, {"[kind]", "from", "[screen]", "as", "[mode]"}},
        {"full screen",
         dictionary({{"kind", text("screen")}, {"screen", text("LEFT")}}),
         {"[kind]", "from", "[screen]", "as", "[mode]"}},
        {"capture on run",
         dictionary({{"kind", text("screen")}, {"screenMode", text("capture-on-run")}}),
         {"[kind]", "as", "[mode]"}},
        {"window",
         dictionary({{"kind", text("window")}, {"screen", text("LEFT")}}),
         {"[kind]", "using", "[window]"}},
        {"area without position mode",
         dictionary({{"screen", text("LEFT")}, {"screenMode", text("specified-area")}}),
         {"[kind]", "from", "[screen]", "as", "[mode]", "from the", "[position]", "with a size of",
          "[size]"}},
        {"area from the top-left",
         dictionary({{"screen", text("LEFT")},
                     {"screenMode", text("specified-area")},
                     {"positionMode", text("coordinates")},
                     {"x", number(4)}}),
         {"[kind]", "from", "[screen]", "as", "[mode]", "starting from the top-left at", "[position]",
          "with a size of", "[size]"}},
        {"area without screen",
         dictionary({{"screenMode", text("specified-area")}}),
         {"[kind]", "from", "[screen]", "as", "[mode]", "from the", "[position]", "with a size of",
          "[size]"}},
        {"unsupported position mode",
         dictionary({{"screen", text("LEFT")},
                     {"screenMode", text("specified-area")},
                     {"positionMode", text("golden-ratio")}}),
         {"[kind]", "from", "[screen]", "as", "[mode]", "with position", "[position]", "with a size of",
          "[size]"}},
    };
    for (const Case& c : cases) {
        CompositeFixture fixture(c.stored);
        EXPECT_EQ(describe(captureTargetInlineParts(parameter, fixture.context())), c.parts) << c.name;
    }
}

TEST(CaptureTargetEditor, CommandsRewriteTheirFieldsAndKeepTheRest) {
    RecordedValue stored;
    const RuleCaptureTargetFragmentEditor editor = editorOver(stored);
    // The kind menu names the kind; the screen and the window have controls of their own.
    EXPECT_TRUE(editor.isConfigured());
    EXPECT_EQ(editor.titleOverride(), "screen");

    editor.selectScreen("RIGHT");
    RuleCaptureTarget target = editor.target();
    EXPECT_EQ(target.kind, RuleSpatialTargetKind::screen);
    EXPECT_EQ(target.screenIdentifier, "RIGHT");
    EXPECT_EQ(target.screenMode, RuleCaptureScreenMode::fullScreen);

    editor.applyRegionSelection({"LEFT", 10, 20, 300, 200, std::nullopt});
    target = editor.target();
    EXPECT_EQ(target.screenIdentifier, "LEFT");
    EXPECT_EQ(target.screenMode, RuleCaptureScreenMode::specifiedArea);
    EXPECT_EQ(target.positionMode, RuleRegionPositionMode::coordinates);
    EXPECT_EQ(target.sizeMode, RuleRegionSizeMode::fixed);
    EXPECT_EQ(std::make_tuple(target.x, target.y, target.width, target.height),
              std::make_tuple(std::optional(10.0), std::optional(20.0), std::optional(300.0),
                              std::optional(200.0)));

    editor.selectWindow(commonReference("common.frontmost-window"));
    target = editor.target();
    EXPECT_EQ(target.kind, RuleSpatialTargetKind::window);
    EXPECT_EQ(target.screenIdentifier, "LEFT") << "the screen and its mode stay stored";
    EXPECT_EQ(target.screenMode, RuleCaptureScreenMode::specifiedArea);
    EXPECT_EQ(editor.titleOverride(), "window");
    editor.selectScreen("LEFT");
    EXPECT_EQ(editor.target().screenMode, RuleCaptureScreenMode::fullScreen);

    editor.captureOnRun();
    target = editor.target();
    EXPECT_EQ(target.screenMode, RuleCaptureScreenMode::captureOnRun);
    EXPECT_EQ(target.screenIdentifier, std::nullopt);
    EXPECT_EQ(std::make_tuple(target.x, target.y, target.width, target.height),
              std::make_tuple(std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(editor.titleOverride(), "screen");
    const RuleComponentValue::Dictionary& entries = *stored.value.asDictionary();
    EXPECT_FALSE(entries.contains("screen"));
    EXPECT_FALSE(entries.contains("x"));
    EXPECT_EQ(entries.at("variableKey"), text("common.frontmost-window"));
}

TEST(CaptureTargetEditor, ADraggedAreaReplacesUnknownModesAndEscChangesNothing) {
    RecordedValue stored(dictionary({{"screen", text("LEFT")},
                                     {"screenMode", text("specified-area")},
                                     {"positionMode", text("golden-ratio")},
                                     {"sizeMode", text("stretch")}}));
    const RuleCaptureTargetFragmentEditor editor = editorOver(stored, RuleScreenRegionCapturePurpose::ocr);
    SimulatedScreenRegionCaptureController controller;

    // A mode change keeps the unknown texts.
    editor.screenMode().set("full-screen");
    EXPECT_EQ(stored.value.asDictionary()->at("positionMode"), text("golden-ratio"));
    editor.screenMode().set("half-screen");
    EXPECT_EQ(stored.writes.size(), 1);

    controller.setSelection(std::nullopt);
    RuleCaptureTargetFragmentEditor::captureArea(editor, controller);
    EXPECT_EQ(stored.writes.size(), 1) << "Esc writes nothing";

    controller.setSelection(RuleScreenRegionSelection{"RIGHT", 1, 2, 3, 4, std::nullopt});
    RuleCaptureTargetFragmentEditor::captureArea(editor, controller);
    const RuleComponentValue::Dictionary& entries = *stored.value.asDictionary();
    EXPECT_EQ(entries.at("positionMode"), text("coordinates"));
    EXPECT_EQ(entries.at("sizeMode"), text("fixed"));
    EXPECT_EQ(entries.at("screen"), text("RIGHT"));
    EXPECT_EQ(entries.at("width"), number(3));
    EXPECT_EQ(controller.purposes(),
              QList<RuleScreenRegionCapturePurpose>(2, RuleScreenRegionCapturePurpose::ocr));
}

TEST(CaptureTargetEditor, TheScreenAndWindowFragmentsWriteOnlyTheirField) {
    const RuleComponentValue area = dictionary({{"kind", text("window")},
                                                {"screen", text("LEFT")},
                                                {"screenMode", text("specified-area")},
                                                {"x", number(5)}});
    struct Case {
        const char* name;
        RuleComponentValue stored;
        RuleComponentValue shown;
        RuleComponentValue written;
        /// The screen after the write; none: nothing written.
        std::optional<QString> screen;
    };
    const Case cases[] = {
        {"no screen reads null", {}, {}, text("RIGHT"), "RIGHT"},
        {"a screen keeps the kind, mode and area", area, text("LEFT"), text("RIGHT"), "RIGHT"},
        {"another kind of value", area, text("LEFT"), number(2), std::nullopt},
        {"null", area, text("LEFT"), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        RecordedValue stored(c.stored);
        const RuleCaptureTargetFragmentEditor editor = editorOver(stored);
        const RuleCaptureTarget before = editor.target();
        EXPECT_EQ(editor.screen().get(), c.shown) << c.name;
        editor.screen().set(c.written);
        if (!c.screen) {
            EXPECT_TRUE(stored.writes.isEmpty()) << c.name;
            continue;
        }
        RuleCaptureTarget expected = before;
        expected.screenIdentifier = c.screen;
        EXPECT_EQ(editor.target(), expected) << c.name;
    }

    RecordedValue stored(area);
    const RuleCaptureTargetFragmentEditor editor = editorOver(stored);
    EXPECT_EQ(editor.variable().get(), commonReference("common.focused-window"))
        << "a target without a variable reads the focused window";
    editor.variable().set(commonReference("common.previously-focused-window"));
    RuleCaptureTarget expected = RuleCaptureTarget::fromComponentValue(area);
    expected.variable = commonReference("common.previously-focused-window");
    EXPECT_EQ(editor.target(), expected);
    EXPECT_TRUE(
        RuleCaptureTargetFragmentEditor::supportsVariable(variableWith("w", RuleValueSchema::window())));
    EXPECT_FALSE(
        RuleCaptureTargetFragmentEditor::supportsVariable(variableWith("t", RuleValueSchema::text())));
}

TEST(CaptureTargetEditor, TheModeMenuOffersFullScreenAndSpecifiedArea) {
    RecordedValue stored(dictionary({{"screen", text("LEFT")}, {"screenMode", text("specified-area")}}));
    const RuleInlineEnumPickerConfiguration picker = editorOver(stored).screenModePicker();
    EXPECT_EQ(picker.title, "specified area");
    EXPECT_EQ(picker.options, QList<RuleValueMenuOption>(
                                  {{"full-screen", "Full Screen"}, {"specified-area", "Specified Area"}}));
}

} // namespace
} // namespace mivo
