#include "composite_test_support.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_keyboard_grab.h"
#include "platform/sim/simulated_screens.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/ui_test_support.h"
#include "ui/value_editing/composite/rule_window_parameter_widgets.h"
#include "ui/value_editing/rule_component_inline_description_view.h"
#include "ui/value_editing/rule_inline_variant_value_editor.h"

#include <QTest>

namespace mivo {
namespace {

using namespace test;

/// A window action's sentence with a screen, a position and a size, over two screens.
struct WindowSentence {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedKeyboardGrab grab;
    SimulatedScreens screens;
    RuleComponentInstance instance;
    const RuleParameterDefinition screen = parameterWith("screen", RuleValueSchema::screen(), "Screen");
    const RuleParameterDefinition position =
        parameterWith("position", RuleValueSchema::windowPosition(), "Position");
    const RuleParameterDefinition size = parameterWith("size", RuleValueSchema::windowSize(), "Size");

    WindowSentence() {
        screens.setScreens({{QStringLiteral("LEFT"), QRect(0, 0, 800, 600), true},
                            {QStringLiteral("RIGHT"), QRect(800, 0, 800, 600), false}});
    }

    std::unique_ptr<RuleComponentInlineDescriptionView> view() {
        RuleInlineControlServices services;
        services.clock = &clock;
        services.settings = &settings;
        services.keyboardGrab = &grab;
        services.screens = &screens;
        return shownActionSentence(instance,
                                   {RuleComponentDescriptionSegment::text("Move to"),
                                    RuleComponentDescriptionSegment::parameter(screen),
                                    RuleComponentDescriptionSegment::text("on the"),
                                    RuleComponentDescriptionSegment::parameter(position),
                                    RuleComponentDescriptionSegment::text("sized"),
                                    RuleComponentDescriptionSegment::parameter(size)},
                                   services, 760);
    }
    RuleComponentValue stored(const QString& id) const {
        const auto found = instance.configuration.values.find(id);
        return found == instance.configuration.values.end() ? RuleComponentValue() : found->second;
    }
    QWidget* widgetOf(const RuleComponentInlineDescriptionView& view, const QString& id) const {
        for (const RuleInlinePartSlot& slot : view.partSlots()) {
            if (slot.part.parameter && slot.part.parameter->id == id) {
                return slot.widget;
            }
        }
        return nullptr;
    }
};

TEST(WindowParametersInSentence, ScreenAndPositionMenusStoreTheirChoice) {
    WindowSentence sentence;
    sentence.instance.configuration.values["screen"] = text("HDMI-2");
    auto view = sentence.view();
    auto* screen = qobject_cast<RuleInlineEnumPicker*>(sentence.widgetOf(*view, "screen"));
    auto* position = qobject_cast<RuleInlineEnumPicker*>(sentence.widgetOf(*view, "position"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(screen->configuration().title, "Screen") << "a disconnected screen";
    EXPECT_EQ(screen->configuration().options,
              QList<RuleValueMenuOption>({{"LEFT", "LEFT"}, {"RIGHT", "RIGHT"}}));
    EXPECT_EQ(sentence.stored("screen"), text("HDMI-2")) << "showing it does not rewrite it";
    EXPECT_EQ(position->configuration().title, "left half");

    screen->choose("RIGHT");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored("screen"), text("RIGHT"));
    screen = qobject_cast<RuleInlineEnumPicker*>(sentence.widgetOf(*view, "screen"));
    EXPECT_EQ(screen->configuration().title, "RIGHT");

    position = qobject_cast<RuleInlineEnumPicker*>(sentence.widgetOf(*view, "position"));
    position->choose("right-half");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored("position"), dictionary({{"preset", text("right-half")}}));
    position = qobject_cast<RuleInlineEnumPicker*>(sentence.widgetOf(*view, "position"));
    EXPECT_EQ(position->configuration().title, "right half");
}

TEST(WindowParametersInSentence, TheSizeTakesTypedNumbersAndScreenFractions) {
    WindowSentence sentence;
    sentence.instance.configuration.values["size"] =
        dictionary({{"height", RuleComponentValue::number(600)}});
    auto view = sentence.view();
    auto* size = qobject_cast<RuleWindowSizeEditorWidget*>(sentence.widgetOf(*view, "size"));
    ASSERT_NE(size, nullptr);
    auto* width = size->widthEditor()->findChild<RuleInlineTypedStringContent*>();
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->sizing().placeholder, "Width");

    view->activateWindow();
    width->setFocus();
    QTest::keyClicks(width, "800");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored("size"), dictionary({{"height", RuleComponentValue::number(600)},
                                                   {"width", RuleComponentValue::number(800)}}));
    // "800e" does not read; backing out to "8" stores 8, the cleared field and "nan" nothing.
    QTest::keyClick(width, Qt::Key_E);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(width, Qt::Key_Backspace);
    }
    QTest::keyClicks(width, "nan");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored("size"), dictionary({{"height", RuleComponentValue::number(600)},
                                                   {"width", RuleComponentValue::number(8)}}));

    size = qobject_cast<RuleWindowSizeEditorWidget*>(sentence.widgetOf(*view, "size"));
    size->heightEditor()->chooseVariant("halfScreen");
    runQueuedCalls();
    EXPECT_EQ(sentence.stored("size"), dictionary({{"height", RuleComponentValue::number(600)},
                                                   {"heightSource", text("halfScreen")},
                                                   {"width", RuleComponentValue::number(8)}}));
    size = qobject_cast<RuleWindowSizeEditorWidget*>(sentence.widgetOf(*view, "size"));
    EXPECT_EQ(size->heightEditor()->shownLabelTitle(), "Half Screen");
}

} // namespace
} // namespace mivo
