#include "../../../widgets/widget_screenshots.h"
#include "model/catalog/variable_resolution.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "ui/controls/rule_inline_control_shell.h"
#include "ui/controls/text/rule_inline_variable_picker.h"
#include "ui/ui_test_support.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Role = FloatingContextMenuItem::Role;
namespace Menu = RuleInlineVariableMenu;

RuleAvailableVariable commonVariable(const QString& key, std::optional<QString> category = std::nullopt) {
    RuleAvailableVariable variable;
    variable.reference = {RuleVariableReference::Source::common, std::nullopt, std::nullopt, key};
    variable.title = key.toUpper();
    variable.categoryTitle = std::move(category);
    return variable;
}

RuleAvailableVariable producedVariable(RuleVariableReference::Source source, const QUuid& node,
                                       const QUuid& instance, const QString& key,
                                       std::optional<QString> category = std::nullopt) {
    RuleAvailableVariable variable;
    variable.reference = {source, node, instance, key};
    variable.title = key;
    variable.categoryTitle = std::move(category);
    return variable;
}

QList<RuleAvailableVariable> commonVariables(const QList<int>& categorySizes) {
    QList<RuleAvailableVariable> variables;
    for (int category = 0; category < categorySizes.size(); ++category) {
        for (int i = 0; i < categorySizes[category]; ++i) {
            variables.append(commonVariable(QStringLiteral("common.v%1-%2").arg(category).arg(i),
                                            QStringLiteral("Category %1").arg(category)));
        }
    }
    return variables;
}

QStringList titles(const QList<FloatingContextMenuItem>& items) {
    QStringList result;
    for (const FloatingContextMenuItem& item : items) {
        result.append(item.role == Role::separator ? QStringLiteral("---") : item.title);
    }
    return result;
}

bool anyChecked(const QList<FloatingContextMenuItem>& items) {
    for (const FloatingContextMenuItem& item : items) {
        if (item.systemImage == QStringLiteral("checkmark") ||
            (item.submenuItems && anyChecked(*item.submenuItems))) {
            return true;
        }
    }
    return false;
}

const auto kAll = [](const RuleAvailableVariable&) {
    return true;
};

class VariableMenu : public ::testing::Test {
protected:
    RuleVariableSelection binding() {
        return {[this] { return selection; },
                [this](std::optional<RuleVariableReference> v) {
                    selection = v;
                }};
    }

    MemorySettings settings;
    std::optional<RuleVariableReference> selection;
};

TEST_F(VariableMenu, EmptyScopeGivesOnlyTheDisabledHeader) {
    const auto items = Menu::menuItems(settings, RuleVariableScope::empty(), binding(), kAll);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, "No Variables Available");
    EXPECT_FALSE(items[0].isEnabled);
    EXPECT_EQ(items[0].role, Role::informational);
}

TEST_F(VariableMenu, SevenRecentCommonVariables) {
    RuleVariableScope scope;
    scope.commonVariables = commonVariables({7});
    QStringList remembered;
    for (int i = 6; i >= 0; --i) {
        remembered.append(QStringLiteral("common.v0-%1").arg(i));
    }
    settings.setValue(Menu::recentVariablesKey, remembered);
    selection = scope.commonVariables[6].reference;
    const auto items = Menu::menuItems(settings, scope, binding(), kAll);
    EXPECT_EQ(titles(items).mid(0, 9),
              QStringList({"Recently Used Variables", "COMMON.V0-6", "COMMON.V0-5", "COMMON.V0-4",
                           "COMMON.V0-3", "COMMON.V0-2", "More…", "---", "Common Variables"}));
    EXPECT_FALSE(anyChecked(items.mid(0, 7)));
    EXPECT_EQ(titles(*items[6].submenuItems), QStringList({"COMMON.V0-1", "COMMON.V0-0"}));
    EXPECT_EQ(items.last().systemImage, "checkmark"); // the common group keeps its check mark
}

TEST_F(VariableMenu, RecordingKeepsFifteenNewestFirst) {
    for (int i = 0; i < 16; ++i) {
        Menu::recordRecentVariable(settings, QStringLiteral("k%1").arg(i));
    }
    Menu::recordRecentVariable(settings, "k10");
    const QStringList keys = settings.stringListValue(Menu::recentVariablesKey);
    ASSERT_EQ(keys.size(), 15);
    EXPECT_EQ(keys.first(), "k10");
    EXPECT_EQ(keys.count("k10"), 1);
    EXPECT_FALSE(keys.contains("k0"));
    EXPECT_EQ(keys.last(), "k1");
}

TEST_F(VariableMenu, FeaturedCommonVariablesTakeWholeCategoriesUpToTen) {
    struct Case {
        QList<int> sizes;
        int featured;
    };
    for (const Case& c : std::vector<Case>{{{4, 5, 3}, 9}, {{4, 7, 1}, 4}, {{12}, 0}}) {
        const auto common = commonVariables(c.sizes);
        EXPECT_EQ(Menu::featuredCommonVariables(common).size(), c.featured);
        RuleVariableScope scope;
        scope.commonVariables = common;
        const auto items = Menu::menuItems(settings, scope, binding(), kAll);
        const int others = int(common.size()) - c.featured;
        ASSERT_EQ(items.size(), 1 + c.featured + (others > 0 ? 1 : 0));
        if (others > 0) {
            EXPECT_EQ(items.last().title, "More…");
            EXPECT_EQ(items.last().submenuItems->size(), others);
        }
    }
}

TEST_F(VariableMenu, GroupsOfTriggersActionsAndCustomVariables) {
    const QUuid triggerNode = QUuid::createUuid(), trigger = QUuid::createUuid();
    const QUuid actionNode = QUuid::createUuid(), action = QUuid::createUuid(), custom = QUuid::createUuid();
    RuleVariableScope scope;
    scope.triggerVariableGroups = {
        {triggerNode,
         trigger,
         1,
         "Hotkey",
         {producedVariable(RuleVariableReference::Source::trigger, triggerNode, trigger, "trigger.key")}}};
    scope.actionVariableGroups = {
        {actionNode,
         action,
         "Ask",
         {producedVariable(RuleVariableReference::Source::action, actionNode, action, "a")}},
        {actionNode,
         custom,
         "Set Counter",
         {producedVariable(RuleVariableReference::Source::action, actionNode, custom, "counter",
                           "Custom Variables")}},
    };
    const auto items = Menu::menuItems(settings, scope, binding(), kAll);
    EXPECT_EQ(titles(items), QStringList({"---", "Trigger Variables", "Hotkey", "---", "Action Variables",
                                          "Ask", "---", "Custom Variables", "Set Counter"}));
    ASSERT_TRUE(items[2].submenuItems);
    (*items[2].submenuItems)[0].action();
    EXPECT_EQ(selection, scope.triggerVariableGroups[0].variables[0].reference);
    EXPECT_FALSE(settings.contains(Menu::recentVariablesKey));
    EXPECT_EQ(Menu::menuItems(settings, scope, binding(), kAll)[2].systemImage, "checkmark");

    RuleVariableScope common;
    common.commonVariables = commonVariables({2});
    Menu::menuItems(settings, common, binding(), kAll)[1].action();
    EXPECT_EQ(settings.stringListValue(Menu::recentVariablesKey), QStringList({"common.v0-0"}));
}

TEST_F(VariableMenu, OutputsOfOneActionThatShareATitleSayWhatTheyHold) {
    const QUuid node = QUuid::createUuid(), ask = QUuid::createUuid();
    RuleAvailableVariable text =
        producedVariable(RuleVariableReference::Source::action, node, ask, "action.ask-for-input.input");
    text.title = "User Input";
    text.schema = RuleValueSchema::text();
    RuleAvailableVariable number = producedVariable(RuleVariableReference::Source::action, node, ask,
                                                    "action.ask-for-input.input-number");
    number.title = "User Input";
    number.schema = RuleValueSchema::number();
    RuleAvailableVariable continued =
        producedVariable(RuleVariableReference::Source::action, node, ask, "action.ask-for-input.continued");
    continued.title = "Continued";
    continued.schema = RuleValueSchema::boolean();
    RuleVariableScope scope;
    scope.actionVariableGroups = {{node, ask, "Ask for Input", {text, number, continued}}};
    const auto items = Menu::menuItems(settings, scope, binding(), kAll);
    ASSERT_EQ(titles(items), QStringList({"---", "Action Variables", "Ask for Input"}));
    ASSERT_TRUE(items[2].submenuItems);
    EXPECT_EQ(titles(*items[2].submenuItems),
              QStringList({"User Input (Text)", "User Input (Number)", "Continued"}));
}

TEST_F(VariableMenu, ConditionOnlyVariablesAndTheFiltersPresets) {
    RuleVariableScope scope;
    RuleAvailableVariable conditionOnly = commonVariable("common.only");
    conditionOnly.usage = RuleVariableUsage::conditionOnly;
    RuleAvailableVariable flag = commonVariable("common.flag");
    flag.schema = RuleValueSchema(RuleValueType::boolean);
    scope.commonVariables = {conditionOnly, flag, commonVariable("common.text")};
    EXPECT_EQ(titles(Menu::menuItems(settings, scope, binding(), kAll)),
              QStringList({"Common Variables", "COMMON.FLAG", "COMMON.TEXT"}));
    EXPECT_EQ(titles(Menu::booleanVariableMenuItems(settings, scope, binding())),
              QStringList({"Common Variables", "COMMON.FLAG"}));
    EXPECT_EQ(titles(Menu::windowVariableMenuItems(settings, scope, binding())),
              QStringList({"No Variables Available"}));
}

TEST_F(VariableMenu, PickerShowsAVariableWhoseProducerIsGoneAsUnavailable) {
    SimulatedClock clock;
    QWidget root;
    UiEnvironment::set(root, UiEnvironment::defaults(&root));
    RuleInlineVariableLabelConfiguration configuration;
    configuration.placeholder = "Variable";
    configuration.scope.commonVariables = commonVariables({2});
    auto* picker = new RuleInlineVariablePicker(clock, settings, configuration, binding(), &root);
    const AppPalette palette = appPaletteOf(&root);
    EXPECT_EQ(picker->label()->textLabel()->text(), "Variable");
    EXPECT_EQ(picker->label()->textLabel()->color(), palette.inlineControl.inactiveForeground);
    EXPECT_FALSE(picker->label()->state().mark);

    selection = RuleVariableReference{RuleVariableReference::Source::action, QUuid::createUuid(),
                                      QUuid::createUuid(), "action.ask-for-text.text"};
    picker->refresh();
    const auto& state = picker->label()->state();
    ASSERT_TRUE(state.mark);
    EXPECT_EQ(state.mark->first, RuleVariableHintKind::unavailable);
    const QString title = localizedVariableTitle(*selection);
    EXPECT_EQ(state.mark->second, "**" + title + "** is unavailable. Replace or remove it.");
    EXPECT_EQ(picker->label()->textLabel()->text(), title);
    EXPECT_EQ(picker->label()->textLabel()->color(), withOpacity(palette.secondaryText, 0.7));
    EXPECT_FALSE(anyChecked(picker->menuItems()));

    root.show();
    runQueuedCalls();
    saveWidgetScreenshot(*picker, "variable_picker_unavailable_light");
}

} // namespace
} // namespace mivo::test
