#include "composite_test_support.h"
#include "platform/sim/simulated_screens.h"
#include "ui/value_editing/composite/rule_window_geometry_editors.h"
#include "ui/value_editing/composite/rule_window_screen_inline_picker.h"

namespace mivo {
namespace {

using namespace test;
using Geometry = RuleWindowGeometryInlineEditor;

RuleComponentValue number(double value) { return RuleComponentValue::number(value); }

TEST(WindowScreenPicker, ListsConnectedScreensInServerOrderAndTitlesTheStoredOne) {
    SimulatedScreens screens;
    screens.setScreens({{QStringLiteral("RIGHT"), QRect(800, 0, 800, 600), false},
                        {QStringLiteral("LEFT"), QRect(0, 0, 800, 600), true}});
    const QList<RuleValueMenuOption> options = RuleWindowScreenInlinePicker::screenOptions(screens);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0], (RuleValueMenuOption{"RIGHT", "RIGHT"}));
    EXPECT_EQ(options[1], (RuleValueMenuOption{"LEFT", "LEFT"}));

    struct Case {
        const char* name;
        RuleComponentValue stored;
        QString title;
        QString selection;
        /// The menu form's title in the active colour.
        bool showsSelection;
    };
    const Case cases[] = {
        {"connected", text("LEFT"), "LEFT", "LEFT", true},
        {"disconnected", text("HDMI-2"), "Screen", "HDMI-2", true},
        {"empty text", text(""), "Screen", "", false},
        {"no value", {}, "Screen", "", false},
        {"another kind", number(1), "Screen", "", false},
    };
    for (const Case& c : cases) {
        RecordedValue stored(c.stored);
        EXPECT_EQ(RuleWindowScreenInlinePicker::pickerConfiguration(stored.value, options).title, c.title)
            << c.name;
        EXPECT_EQ(RuleWindowScreenInlinePicker::selection(stored.binding()).get(), c.selection) << c.name;
        EXPECT_EQ(RuleWindowScreenInlinePicker::showsSelection(stored.value), c.showsSelection) << c.name;
    }

    // The disconnected screen's id stays until another is chosen; the display context of the
    // previews knows only connected screens.
    EXPECT_FALSE(
        RuleWindowScreenInlinePicker::screenDisplayContext(screens).screenTitlesByIdentifier.contains(
            QStringLiteral("HDMI-2")));
    RecordedValue stored(text("HDMI-2"));
    RuleWindowScreenInlinePicker::selection(stored.binding()).set(QStringLiteral("RIGHT"));
    EXPECT_EQ(stored.value, text("RIGHT"));

    screens.setUnknown();
    EXPECT_TRUE(RuleWindowScreenInlinePicker::screenOptions(screens).isEmpty());
}

TEST(WindowScreenPicker, TheMenuFormOffersItsCommandsAboveTheScreens) {
    const QList<RuleValueMenuOption> screens{{"LEFT", "LEFT"}, {"RIGHT", "RIGHT"}};
    SimulatedScreenRegionCaptureController controller;
    QList<RuleScreenRegionSelection> captured;
    int capturesOnRun = 0;
    const RuleWindowScreenCaptureCommands both{
        .onManualCapture = [&captured](const RuleScreenRegionSelection& area) { captured.append(area); },
        .onCaptureOnRun = [&capturesOnRun] { ++capturesOnRun; },
        .capturePurpose = RuleScreenRegionCapturePurpose::ocr};
    RuleWindowScreenCaptureCommands areaOnly = both;
    areaOnly.onCaptureOnRun = nullptr;
    struct Case {
        const char* name;
        RuleWindowScreenCaptureCommands commands;
        RuleScreenRegionCaptureController* controller;
        QStringList titles;
    };
    const Case cases[] = {
        {"both commands", both, &controller, {"Capture Area…", "Capture on Run…", "", "LEFT", "RIGHT"}},
        {"without capture on run", areaOnly, &controller, {"Capture Area…", "", "LEFT", "RIGHT"}},
        {"without a region capture", both, nullptr, {"Capture on Run…", "", "LEFT", "RIGHT"}},
    };
    for (const Case& c : cases) {
        RecordedValue stored;
        QStringList titles;
        for (const FloatingContextMenuItem& item :
             RuleWindowScreenInlinePicker::menuItems(stored.binding(), screens, c.commands, c.controller)) {
            titles.append(item.title);
        }
        EXPECT_EQ(titles, c.titles) << c.name;
    }

    RecordedValue stored(text("HDMI-2"));
    const QList<FloatingContextMenuItem> items =
        RuleWindowScreenInlinePicker::menuItems(stored.binding(), screens, both, &controller);
    ASSERT_TRUE(runMenuEntry(items, "RIGHT"));
    EXPECT_EQ(stored.value, text("RIGHT"));
    controller.setSelection(std::nullopt);
    ASSERT_TRUE(runMenuEntry(items, "Capture Area…"));
    EXPECT_TRUE(captured.isEmpty()) << "a cancelled capture hands nothing on";
    controller.setSelection(RuleScreenRegionSelection{"LEFT", 1, 2, 3, 4, std::nullopt});
    ASSERT_TRUE(runMenuEntry(items, "Capture Area…"));
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured[0].screenIdentifier, "LEFT");
    EXPECT_EQ(controller.purposes(),
              QList<RuleScreenRegionCapturePurpose>(2, RuleScreenRegionCapturePurpose::ocr));
    ASSERT_TRUE(runMenuEntry(items, "Capture on Run…"));
    EXPECT_EQ(capturesOnRun, 1);
    EXPECT_EQ(stored.writes.size(), 1) << "the commands write through their callbacks only";
}

TEST(WindowPositionEditor, ReadsTheStoredPresetAndWritesOnlyKnownOnes) {
    struct Case {
        const char* name;
        RuleComponentValue stored;
        QString sentenceTitle;
    };
    const Case cases[] = {
        {"not a dictionary", text("right-half"), "left half"},
        {"no entry", dictionary({}), "left half"},
        {"unknown preset", dictionary({{"preset", text("third")}}), "left half"},
        {"preset of another kind", dictionary({{"preset", number(2)}}), "left half"},
        {"bottom half", dictionary({{"preset", text("bottom-half")}}), "bottom half"},
    };
    for (const Case& c : cases) {
        RecordedValue stored(c.stored);
        const RuleWindowPositionInlineEditor editor{RuleValueSchema::windowPosition(), stored.binding()};
        EXPECT_EQ(editor.pickerConfiguration().title, c.sentenceTitle) << c.name;
    }

    RecordedValue stored(text("whatever"));
    const RuleWindowPositionInlineEditor editor{RuleValueSchema::windowPosition(), stored.binding()};
    QStringList titles;
    for (const RuleValueMenuOption& option : editor.presetOptions()) {
        titles.append(option.title);
    }
    EXPECT_EQ(titles, QStringList({"Left Half", "Right Half", "Top Half", "Bottom Half"}));
    editor.selection().set(QStringLiteral("right-half"));
    EXPECT_EQ(stored.value, dictionary({{"preset", text("right-half")}}));
    editor.setPreset(QStringLiteral("middle"));
    EXPECT_EQ(stored.writes.size(), 1) << "an unknown preset writes nothing";

    RecordedValue others(dictionary({{"preset", text("left-half")}, {"screen", text("LEFT")}}));
    RuleWindowPositionInlineEditor{RuleValueSchema::windowPosition(), others.binding()}.setPreset("top-half");
    EXPECT_EQ(others.value, dictionary({{"preset", text("top-half")}, {"screen", text("LEFT")}}));

    RecordedValue plain;
    EXPECT_TRUE(
        (RuleWindowPositionInlineEditor{RuleValueSchema::text(), plain.binding()}.presetOptions().isEmpty()));
}

TEST(WindowSizeEditor, DimensionTextShowsStoredNumbers) {
    struct Case {
        const char* name;
        RuleComponentValue entry;
        QString shown;
    };
    const Case cases[] = {
        {"whole number", number(1200), "1200"},    {"integer", RuleComponentValue::integer(640), "640"},
        {"fraction", number(12.5), "12.5"},        {"negative zero", number(-0.0), "0"},
        {"beyond 64 bits", number(1e20), "1e+20"}, {"text", text("800"), ""},
    };
    for (const Case& c : cases) {
        RecordedValue stored(dictionary({{"width", c.entry}}));
        EXPECT_EQ(
            (Geometry{RuleValueSchema::windowSize(), stored.binding()}.dimensionText(Geometry::width())),
            c.shown)
            << c.name;
    }
    RecordedValue none(text("x"));
    EXPECT_EQ((Geometry{RuleValueSchema::windowSize(), none.binding()}.dimensionText(Geometry::height())),
              "");
}

TEST(WindowSizeEditor, TypedDimensionsStoreOnlyFiniteDecimalNumbers) {
    struct Case {
        const char* typed;
        std::optional<double> stored;
    };
    const Case cases[] = {
        {"800", 800}, {"12.5", 12.5}, {"-3", -3},       {"+7", 7},     {"1e3", 1000},
        {".5", 0.5},  {"", {}},       {" 800", {}},     {"800 ", {}},  {"inf", {}},
        {"-inf", {}}, {"nan", {}},    {"infinity", {}}, {"1e400", {}}, {"0x10", {}},
        {"8,5", {}},  {"abc", {}},    {"++1", {}},      {"+-1", {}},   {"８００", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finiteDecimalNumber(QString::fromUtf8(c.typed)), c.stored) << c.typed;
        RecordedValue stored(dictionary({{"height", number(600)}}));
        const Geometry editor{RuleValueSchema::windowSize(), stored.binding()};
        // A text the field does not store is shown as refused, with what it takes.
        const RuleInlineVariantValueConfiguration variants = editor.dimensionVariants(Geometry::width());
        const auto& field = std::get<RuleInlineValueVariant::TextEditor>(variants.variants[0].editor);
        EXPECT_EQ(field.refusal(QString::fromUtf8(c.typed)).has_value(), !c.stored && *c.typed != 0)
            << c.typed;
        editor.setDimensionText(Geometry::width(), QString::fromUtf8(c.typed));
        if (c.stored) {
            EXPECT_EQ(stored.value, dictionary({{"height", number(600)}, {"width", number(*c.stored)}}))
                << c.typed;
        } else {
            EXPECT_TRUE(stored.writes.isEmpty()) << c.typed;
        }
    }
}

TEST(WindowSizeEditor, SourcesChooseTheVariantAndKeepTheNumbers) {
    RecordedValue stored(text("not a dictionary"));
    const Geometry editor{RuleValueSchema::windowSize(), stored.binding()};
    for (const Geometry::Dimension& dimension : {Geometry::width(), Geometry::height()}) {
        const RuleInlineVariantValueConfiguration variants = editor.dimensionVariants(dimension);
        EXPECT_EQ(variants.selection.get(), "custom");
        ASSERT_EQ(variants.variants.size(), 3);
        EXPECT_EQ(variants.variants[0].title, "Enter " + dimension.title);
        EXPECT_EQ(variants.variants[1].title, "Full Screen");
        EXPECT_EQ(variants.variants[2].title, "Half Screen");
        EXPECT_EQ(editorOf<RuleInlineValueVariant::TextEditor>(variants, "custom").placeholder,
                  dimension.title);
    }

    const RuleInlineVariantValueConfiguration width = editor.dimensionVariants(Geometry::width());
    editorOf<RuleInlineValueVariant::TextEditor>(width, "custom").text.set("800");
    EXPECT_EQ(editorOf<RuleInlineValueVariant::TextEditor>(width, "custom").text.get(), "800");
    const RuleInlineVariantValueConfiguration height = editor.dimensionVariants(Geometry::height());
    editorOf<RuleInlineValueVariant::TextEditor>(height, "custom").text.set("600");
    height.selection.set("halfScreen");
    EXPECT_EQ(
        stored.value,
        dictionary({{"width", number(800)}, {"height", number(600)}, {"heightSource", text("halfScreen")}}));
    EXPECT_EQ(editor.dimensionVariants(Geometry::height()).selection.get(), "halfScreen");
    height.selection.set("quarterScreen");
    EXPECT_EQ(stored.writes.size(), 3) << "an unknown source writes nothing";

    RecordedValue unknown(dictionary({{"widthSource", text("window")}, {"heightSource", number(1)}}));
    const Geometry reader{RuleValueSchema::windowSize(), unknown.binding()};
    EXPECT_EQ(reader.dimensionSource(Geometry::width()), "custom");
    EXPECT_EQ(reader.dimensionSource(Geometry::height()), "custom");
}

} // namespace
} // namespace mivo
