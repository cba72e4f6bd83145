#include "composite_test_support.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_screens.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/composite/rule_capture_target_fragment_widgets.h"
#include "ui/value_editing/rule_component_inline_description_view.h"

namespace mivo {
namespace {

using namespace test;
using Kind = RuleComponentInlineEditorPart::Kind;

/// A text recognition sentence over two screens, with a scripted region capture.
struct CaptureSentence {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedKeyboardGrab grab;
    SimulatedScreens screens;
    SimulatedScreenRegionCaptureController regionCapture;
    RuleComponentInstance instance;
    const RuleParameterDefinition target =
        parameterWith("captureTarget", RuleValueSchema::captureTarget(), "Capture Target");

    CaptureSentence() {
        instance.key = RuleComponentKey(QStringLiteral("action.image.recognize-text-on-screen"));
        screens.setScreens({{QStringLiteral("LEFT"), QRect(0, 0, 800, 600), true},
                            {QStringLiteral("RIGHT"), QRect(800, 0, 800, 600), false}});
    }

    std::unique_ptr<RuleComponentInlineDescriptionView> view() {
        RuleComponentInlineDescriptionView::Inputs inputs;
        inputs.instance = {[this] { return instance; },
                           [this](const RuleComponentInstance& next) {
                               instance = next;
                           }};
        inputs.presentation.kind = RuleComponentKind::action;
        inputs.presentation.segments = {RuleComponentDescriptionSegment::text("Recognize text on"),
                                        RuleComponentDescriptionSegment::parameter(target)};
        inputs.presentation.parameters = {target};
        inputs.services.clock = &clock;
        inputs.services.settings = &settings;
        inputs.services.keyboardGrab = &grab;
        inputs.services.screens = &screens;
        inputs.services.regionCapture = &regionCapture;
        auto view = std::make_unique<RuleComponentInlineDescriptionView>(std::move(inputs));
        view->resize(760, 120);
        view->show();
        runQueuedCalls();
        return view;
    }
    RuleCaptureTarget stored() const {
        const auto found = instance.configuration.values.find("captureTarget");
        return RuleCaptureTarget::fromComponentValue(
            found == instance.configuration.values.end() ? RuleComponentValue() : found->second);
    }
};

int captureParts(const RuleComponentInlineDescriptionView& view) {
    int count = 0;
    for (const RuleInlinePartSlot& slot : view.partSlots()) {
        count += slot.part.kind == Kind::captureTarget ? 1 : 0;
    }
    return count;
}

TEST(CaptureTargetInSentence, ScreensCommandsAndTheDraggedArea) {
    CaptureSentence sentence;
    auto view = sentence.view();
    EXPECT_EQ(captureParts(*view), 1) << "an empty target shows only the kind";
    auto* kind = view->findChild<RuleSpatialTargetPickerWidget*>();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->title(), "Screen");

    test::chooseScreenEntry(*kind, "RIGHT");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored().screenIdentifier, "RIGHT");
    EXPECT_EQ(captureParts(*view), 2) << "the mode joins the sentence";

    // Esc in the overlay changes nothing; a drag writes the area.
    kind = view->findChild<RuleSpatialTargetPickerWidget*>();
    const RuleCaptureTarget before = sentence.stored();
    sentence.regionCapture.setSelection(std::nullopt);
    test::chooseScreenEntry(*kind, "Capture Area…");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored(), before);
    sentence.regionCapture.setSelection(RuleScreenRegionSelection{"LEFT", 10, 20, 300, 200, std::nullopt});
    test::chooseScreenEntry(*kind, "Capture Area…");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored().screenMode, RuleCaptureScreenMode::specifiedArea);
    EXPECT_EQ(sentence.stored().screenIdentifier, "LEFT");
    EXPECT_EQ(captureParts(*view), 4);
    EXPECT_EQ(sentence.regionCapture.purposes(),
              QList<RuleScreenRegionCapturePurpose>(2, RuleScreenRegionCapturePurpose::ocr));

    kind = view->findChild<RuleSpatialTargetPickerWidget*>();
    test::chooseScreenEntry(*kind, "Capture on Run…");
    runQueuedCalls();
    kind = view->findChild<RuleSpatialTargetPickerWidget*>();
    EXPECT_EQ(kind->title(), "capture on run");
    EXPECT_EQ(captureParts(*view), 1);
}

} // namespace
} // namespace mivo
