#include "../../../widgets/widget_screenshots.h"
#include "platform/linux/linux_script_host.h"
#include "platform/notification_hub.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_script_host.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/text/rule_inline_shortcut_picker.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/floating_context_menu_item.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;

QStringList titles(const QList<FloatingContextMenuItem>& items) {
    QStringList result;
    for (const FloatingContextMenuItem& item : items) {
        result.append(item.title);
    }
    return result;
}

class ShortcutPicker : public ::testing::Test {
protected:
    ShortcutPicker() { UiEnvironment::set(root, UiEnvironment::defaults(&root)); }

    RuleInlineShortcutPicker* makePicker(RuleShortcutCatalog& catalog, QString& stored) {
        auto* picker = new RuleInlineShortcutPicker(clock, catalog, hub, "Shortcut",
                                                    {[&stored] { return stored; },
                                                     [&stored](QString v) {
                                                         stored = v;
                                                     }},
                                                    &root);
        return picker;
    }

    void showAll() {
        root.show();
        runQueuedCalls();
    }

    QWidget root;
    SimulatedClock clock;
    NotificationHub hub;
    SimulatedScriptHost host{clock};
    RuleShortcutCatalog catalog{host, clock, hub};
};

TEST_F(ShortcutPicker, WhileLoadingItOnlySaysChecking) {
    host.setShortcutNames({"Morning", "Resize"});
    host.setListingDuration(1s);
    QString stored = "Morning";
    auto* picker = makePicker(catalog, stored);
    showAll();
    EXPECT_EQ(titles(picker->menuItems()), QStringList({"Checking Shortcuts…"}));
    EXPECT_FALSE(picker->menuItems()[0].isEnabled);
    ASSERT_TRUE(picker->mark());
    EXPECT_EQ(*picker->mark(), std::pair(RuleVariableHintKind::availability,
                                         QStringLiteral("Shortcut availability is being checked.")));
    EXPECT_EQ(picker->helpText(), "Morning\nShortcut availability is being checked.");

    clock.advance(1s);
    runQueuedCalls();
    EXPECT_EQ(titles(picker->menuItems()), QStringList({"Morning", "Resize"}));
    EXPECT_EQ(picker->menuItems()[0].systemImage, "checkmark");
    EXPECT_FALSE(picker->mark());
    saveWidgetScreenshot(*picker, "shortcut_picker_light");
}

TEST_F(ShortcutPicker, StoredNamesAgainstTheList) {
    host.setShortcutNames({"Name"});
    QString padded = " Name ";
    auto* available = makePicker(catalog, padded);
    QString gone = "Old";
    auto* missing = makePicker(catalog, gone);
    showAll();
    const AppPalette palette = appPaletteOf(&root);
    EXPECT_FALSE(available->mark());
    EXPECT_EQ(available->titleLabel()->color(), palette.activeForeground);
    EXPECT_EQ(available->menuItems()[0].systemImage, std::nullopt); // compares the untrimmed text
    EXPECT_EQ(available->displayText(), "Name");

    ASSERT_TRUE(missing->mark());
    EXPECT_EQ(missing->mark()->first, RuleVariableHintKind::unavailable);
    EXPECT_EQ(missing->titleLabel()->color(), withOpacity(palette.secondaryText, 0.7));
    EXPECT_EQ(missing->helpText(), "Old\nThe selected Shortcut is no longer available.");
    EXPECT_EQ(gone, "Old");
}

TEST_F(ShortcutPicker, NoShortcutsAndALoadSeenByAnotherPicker) {
    QString first = "";
    QString second = "Morning";
    auto* one = makePicker(catalog, first);
    auto* other = makePicker(catalog, second);
    showAll();
    EXPECT_EQ(titles(one->menuItems()), QStringList({"No Shortcuts Available"}));
    EXPECT_EQ(one->helpText(), "Shortcut");
    EXPECT_EQ(other->mark()->first, RuleVariableHintKind::unavailable);

    host.setShortcutNames({"Morning"});
    one->hide();
    one->show(); // a new appearance loads again; the other picker follows the notification
    runQueuedCalls();
    EXPECT_EQ(titles(other->menuItems()), QStringList({"Morning"}));
    EXPECT_FALSE(other->mark());
}

TEST_F(ShortcutPicker, OnLinuxShortcutsAreUnavailable) {
    LinuxScriptHost linuxHost;
    RuleShortcutCatalog linuxCatalog(linuxHost, clock, hub);
    QString stored = "Morning";
    auto* picker = makePicker(linuxCatalog, stored);
    showAll();
    EXPECT_EQ(titles(picker->menuItems()), QStringList({"Shortcuts Unavailable"}));
    ASSERT_TRUE(picker->mark());
    EXPECT_EQ(picker->mark()->second, "Shortcuts could not be checked.");
    EXPECT_EQ(picker->helpText(), "Morning\nShortcuts could not be checked.");
    EXPECT_EQ(picker->titleLabel()->color(), appPaletteOf(&root).activeForeground);
}

} // namespace
} // namespace mivo::test
