#include "../../../widgets/widget_screenshots.h"
#include "composite_test_support.h"
#include "model/configurations/rule_point_target.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_screens.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/screen_selection/rule_screen_point_selection_controller.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/composite/rule_composite_editor_widgets.h"
#include "ui/value_editing/composite/rule_point_target_fragment_widgets.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "widgets/environment/ui_environment.h"

namespace mivo {
namespace {

using namespace test;
using Kind = RuleComponentInlineEditorPart::Kind;

/// A click action's sentence over two screens, with a scripted point selection.
struct PointSentence {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedKeyboardGrab grab;
    SimulatedScreens screens;
    SimulatedScreenPointSelectionController pointSelection;
    RuleComponentInstance instance;
    const RuleParameterDefinition position =
        parameterWith("position", RuleValueSchema::pointTarget(), "Position");

    PointSentence() {
        screens.setScreens({{QStringLiteral("LEFT"), QRect(0, 0, 800, 600), true},
                            {QStringLiteral("RIGHT"), QRect(800, 0, 800, 600), false}});
    }

    std::unique_ptr<RuleComponentInlineDescriptionView> view(QWidget* parent = nullptr) {
        RuleInlineControlServices services;
        services.clock = &clock;
        services.settings = &settings;
        services.keyboardGrab = &grab;
        services.screens = &screens;
        services.pointSelection = &pointSelection;
        return shownActionSentence(instance,
                                   {RuleComponentDescriptionSegment::text("Click at"),
                                    RuleComponentDescriptionSegment::parameter(position)},
                                   services, 620, parent);
    }
    RulePointTarget stored() const {
        const auto found = instance.configuration.values.find("position");
        return RulePointTarget::fromComponentValue(
            found == instance.configuration.values.end() ? RuleComponentValue() : found->second);
    }
    void store(const RulePointTarget& target) {
        instance.configuration.values["position"] = target.componentValue();
    }
};

template <typename Widget> Widget* partWidget(const RuleComponentInlineDescriptionView& view) {
    for (const RuleInlinePartSlot& slot : view.partSlots()) {
        if (auto* widget = qobject_cast<Widget*>(slot.widget)) {
            return widget;
        }
    }
    return nullptr;
}

TEST(PointTargetInSentence, TheTargetMenuAndTheCoordinatesEditTheStoredTarget) {
    PointSentence sentence;
    RulePointTarget target = RulePointTarget::defaultTarget();
    target.kind = RuleSpatialTargetKind::window;
    target.coordinateMode = RulePointCoordinateMode::percentage;
    sentence.store(target);
    auto view = sentence.view();
    auto* picker = partWidget<RuleSpatialTargetPickerWidget>(*view);
    auto* coordinates = partWidget<RulePointTargetCoordinatesWidget>(*view);
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(coordinates, nullptr);
    EXPECT_NE(picker->title(), QStringLiteral("Screen")) << "a window target names its window";
    EXPECT_EQ(coordinates->unitPicker()->configuration().title, QStringLiteral("%"));

    // Esc in the overlay: nothing changes.
    sentence.pointSelection.setSelection(std::nullopt);
    test::chooseScreenEntry(*picker, QStringLiteral("Capture Position…"));
    runQueuedCalls();
    EXPECT_EQ(sentence.stored(), target);

    // A click on RIGHT: that screen in fixed points, the window reference kept.
    sentence.pointSelection.setSelection(RuleScreenPointSelection{QStringLiteral("RIGHT"), 200, 300});
    test::chooseScreenEntry(*picker, QStringLiteral("Capture Position…"));
    runQueuedCalls();
    EXPECT_EQ(sentence.stored().kind, RuleSpatialTargetKind::screen);
    EXPECT_EQ(sentence.stored().screenIdentifier, QStringLiteral("RIGHT"));
    EXPECT_EQ(sentence.stored().coordinateMode, RulePointCoordinateMode::fixed);
    EXPECT_EQ(sentence.stored().xValue, RuleComponentValue::number(200));
    EXPECT_EQ(sentence.stored().window, target.window);
    EXPECT_EQ(sentence.pointSelection.requests(), 2);

    // The sentence was rebuilt from the stored value.
    picker = partWidget<RuleSpatialTargetPickerWidget>(*view);
    coordinates = partWidget<RulePointTargetCoordinatesWidget>(*view);
    EXPECT_EQ(picker->title(), QStringLiteral("RIGHT"));
    EXPECT_EQ(coordinates->unitPicker()->configuration().title, QStringLiteral("pt"));
    test::chooseScreenEntry(*picker, QStringLiteral("LEFT"));
    runQueuedCalls();
    EXPECT_EQ(sentence.stored().screenIdentifier, QStringLiteral("LEFT"));
    EXPECT_EQ(sentence.stored().xValue, RuleComponentValue::number(200))
        << "choosing a screen keeps the numbers";
}

TEST(PointTargetInSentence, Screenshots) {
    for (const bool dark : {false, true}) {
        EditorBackdrop root;
        UiEnvironment::set(root, UiEnvironment::defaults(&root).withPalette(dark ? AppPalette::dark()
                                                                                 : AppPalette::light()));
        root.resize(640, 80);
        PointSentence sentence;
        RulePointTarget target = RulePointTarget::defaultTarget();
        target.screenIdentifier = QStringLiteral("RIGHT");
        target.xValue = RuleComponentValue::number(200);
        target.yValue = RuleComponentValue::number(300);
        sentence.store(target);
        auto view = sentence.view(&root);
        view->move(10, 10);
        root.show();
        runQueuedCalls();
        saveWidgetScreenshot(root, QStringLiteral("composite_point_target") + (dark ? "_dark" : "_light"));
        view.reset();
    }
}

} // namespace
} // namespace mivo
