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
        {"SHIFT, command", {M::shift, M::command}, "Shift, Super", M::control, "command,control,shift"},
        {"command,hyper", {M::command}, "Super", M::option, "command,option"},
        {"shift", {M::shift}, "Shift", M::shift, ""},
        {"shift,shift, Shift", {M::shift}, "Shift", M::command, "command,shift"},
        {"option,control", {M::option, M::control}, "Control, Alt", M::option, "control"},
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

TEST(RuleInlineModifierPicker, ChipsNameTheKeysAsLinuxDoes) {
    QStringList texts;
    QStringList helps;
    QList<M::Member> members;
    for (const RuleInlineModifierChip& chip : ruleInlineModifierChips()) {
        texts.append(chip.text);
        helps.append(chip.help);
        members.append(chip.member);
    }
    EXPECT_EQ(texts, (QStringList{"Ctrl", "Alt", "Shift", "Super"}));
    EXPECT_EQ(helps, (QStringList{"Control", "Alt", "Shift", "Super"}));
    EXPECT_EQ(members, (QList<M::Member>{M::control, M::option, M::shift, M::command}));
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
