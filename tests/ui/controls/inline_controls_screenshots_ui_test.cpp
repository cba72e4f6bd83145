#include "../../widgets/widget_screenshots.h"
#include "platform/notification_hub.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_script_host.h"
#include "ui/controls/rule_inline_audio_output_device_picker.h"
#include "ui/controls/rule_inline_boolean_toggle.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/controls/rule_inline_modifier_picker.h"
#include "ui/controls/rule_node_editor_popover.h"
#include "ui/controls/text/rule_inline_shortcut_picker.h"
#include "ui/controls/text/rule_inline_typed_string_field.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

TEST(InlineControlsGallery, EveryControlAtRestAndOpenInBothThemes) {
    SimulatedClock clock;
    MemorySettings settings;
    NotificationHub hub;
    SimulatedScriptHost host(clock);
    host.setShortcutNames({"Morning Routine", "Resize Windows"});
    RuleShortcutCatalog catalog(host, clock, hub);

    for (const bool dark : {false, true}) {
        const QString theme = dark ? "dark" : "light";
        EditorBackdrop root;
        UiEnvironment::set(root, UiEnvironment::defaults(&root).withPalette(dark ? AppPalette::dark()
                                                                                 : AppPalette::light()));
        auto* column = new QVBoxLayout(&root);
        QString sound = "ping", modifiers = "command,shift", typed = "Hello", shortcut = "Morning Routine";
        bool loud = true;
        RuleComponentValue device;
        std::optional<RuleVariableReference> variable;
        RuleInlineVariableLabelConfiguration variables;
        variables.placeholder = "Variable";

        auto* enumPicker = new RuleInlineEnumPicker(
            {"Ping", {{"ping", "Ping"}, {"pop", "Pop"}}, std::nullopt, true, std::nullopt},
            {[&] { return sound; },
             [&](QString v) {
                 sound = v;
             }});
        column->addWidget(enumPicker);
        column->addWidget(new RuleInlineBooleanToggle("Loudly", {[&] { return loud; },
                                                                 [&](bool v) {
                                                                     loud = v;
                                                                 }}));
        column->addWidget(new RuleInlineModifierPicker({[&] { return modifiers; },
                                                        [&](QString v) {
                                                            modifiers = v;
                                                        }}));
        column->addWidget(
            new RuleInlineTypedStringField({"Text", std::nullopt, 58, 180}, {[&] { return typed; },
                                                                             [&](QString v) {
                                                                                 typed = v;
                                                                             }}));
        column->addWidget(new RuleInlineVariablePicker(clock, settings, variables,
                                                       {[&] { return variable; },
                                                        [&](std::optional<RuleVariableReference> v) {
                                                            variable = v;
                                                        }}));
        column->addWidget(
            new RuleInlineAudioOutputDevicePicker("Output Device",
                                                  {[&] { return device; },
                                                   [&](RuleComponentValue v) {
                                                       device = v;
                                                   }},
                                                  [] {
                                                      return QList<AudioDevice>{{"sink.a", "Speakers", 1}};
                                                  }));
        column->addWidget(new RuleInlineShortcutPicker(clock, catalog, hub, "Shortcut",
                                                       {[&] { return shortcut; },
                                                        [&](QString v) {
                                                            shortcut = v;
                                                        }}));
        root.show();
        runQueuedCalls();
        saveWidgetScreenshot(root, "inline_controls_rest_" + theme);

        QMenu* menu = enumPicker->menuButton()->showMenu();
        runQueuedCalls();
        ASSERT_NE(menu, nullptr);
        saveWidgetScreenshot(*menu, "inline_enum_menu_open_" + theme);
        menu->close();

        RuleNodeEditorPopoverModifier popover(*enumPicker, Qt::TopEdge, new QLabel("Popover content"));
        popover.setPresented(true);
        runQueuedCalls();
        saveWidgetScreenshot(popover, "inline_popover_open_" + theme);
        popover.setPresented(false);
        runQueuedCalls();
    }
}

} // namespace
} // namespace mivo::test
