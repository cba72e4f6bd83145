#include "composite_test_support.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/composite/rule_window_parameter_widgets.h"
#include "ui/value_editing/rule_component_inline_description_view.h"

namespace mivo {
namespace {

using namespace test;

/// A window action's sentence ("Toggle full screen for {window}").
struct TargetSentence {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedKeyboardGrab grab;
    RuleComponentInstance instance;
    const RuleParameterDefinition window = parameterWith("window", RuleValueSchema::windowTarget(), "Window");

    explicit TargetSentence(const QString& key) { instance.key = RuleComponentKey(key); }

    std::unique_ptr<RuleComponentInlineDescriptionView> view() {
        RuleInlineControlServices services;
        services.clock = &clock;
        services.settings = &settings;
        services.keyboardGrab = &grab;
        return shownActionSentence(instance,
                                   {RuleComponentDescriptionSegment::text("Toggle full screen for"),
                                    RuleComponentDescriptionSegment::parameter(window)},
                                   services, 760);
    }
    RuleComponentValue stored() const { return instance.configuration.values.at("window"); }
};

TEST(WindowTargetInSentence, FullScreenTakesTheLastUsedWindowAndSourcesSwapTheControl) {
    TargetSentence sentence("action.window.set-full-screen");
    sentence.instance.configuration.values["window"] =
        dictionary({{"source", text("specific-app")}, {"scope", text("all-windows")}});
    auto view = sentence.view();
    runQueuedCalls();
    EXPECT_EQ(sentence.stored(), dictionary({{"source", text("specific-app")}, {"scope", text("last-used")}}))
        << "shown, the editor rewrites the scope it cannot offer";
    auto* editor = view->findChild<RuleWindowTargetEditorWidget*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->scopePicker(), nullptr);
    EXPECT_EQ(editor->scopePicker()->configuration().options.size(), 1);
    EXPECT_EQ(editor->sourcePicker()->configuration().title, "the specified application");

    editor->sourcePicker()->choose("specific-window");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored(), dictionary({{"source", text("specific-window")}}));
    editor = view->findChild<RuleWindowTargetEditorWidget*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->source(), RuleWindowTargetSource::variable);
    EXPECT_EQ(editor->scopePicker(), nullptr);
    EXPECT_NE(editor->variablePicker(), nullptr);
}

} // namespace
} // namespace mivo
