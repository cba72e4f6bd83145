#include "../../widgets/widget_screenshots.h"
#include "ui/controls/rule_inline_modifier_picker.h"
#include "ui/ui_test_support.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using M = RuleHotkey::Modifiers;

TEST(RuleInlineModifierPicker, ReadsLooselyAndWritesCanonically) {
    struct Case {
        const char* stored;
        QList<M::Member> selected;
        const char* accessibility;
        M::Member toggled;
        const char* written;
    };
    const std::vector<Case> cases{
        {"", {}, "None", M::control, "control"},
        {"SHIFT, command", {M::shift, M::command}, "command, shift", M::control, "command,control,shift"},
        {"command,hyper", {M::command}, "command", M::option, "command,option"},
        {"shift", {M::shift}, "shift", M::shift, ""},
        {"shift,shift, Shift", {M::shift}, "shift", M::command, "command,shift"},
    };
    for (const Case& c : cases) {
        QString value = c.stored;
        RuleInlineModifierPicker picker({[&] { return value; },
                                         [&](QString v) {
                                             value = v;
                                         }});
        for (const RuleInlineModifierChip& chip : ruleInlineModifierChips()) {
            EXPECT_EQ(picker.isSelected(chip.member), c.selected.contains(chip.member))
                << c.stored << chip.text.toStdString();
        }
        EXPECT_EQ(picker.accessibilityValue(), c.accessibility) << c.stored;
        picker.toggle(c.toggled);
        EXPECT_EQ(value, c.written) << c.stored;
    }
}

TEST(RuleInlineModifierPicker, Screenshots) {
    for (const bool dark : {false, true}) {
        QWidget root;
        UiEnvironment::set(root, UiEnvironment::defaults(&root).withPalette(dark ? AppPalette::dark()
                                                                                 : AppPalette::light()));
        QString value = "command,shift";
        auto* picker = new RuleInlineModifierPicker({[&] { return value; },
                                                     [&](QString v) {
                                                         value = v;
                                                     }},
                                                    &root);
        root.resize(picker->sizeHint());
        root.show();
        runQueuedCalls();
        saveWidgetScreenshot(root, dark ? "modifier_picker_dark" : "modifier_picker_light");
    }
}

} // namespace
} // namespace mivo::test
