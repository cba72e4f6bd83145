#include "ui/controls/analytics_fixture.h"

#include <set>

namespace mivo::test {
namespace {

using EditorAnalyticsContext = AnalyticsFixture;

TEST_F(EditorAnalyticsContext, PlainContextGivesTheSixFixedPropertiesAndExtrasWin) {
    const ComponentEditorAnalyticsContext context = editorContext();
    const TelemetryProperties plain = context.eventProperties();
    EXPECT_EQ(plain.keys(), QStringList({"component_count", "component_instance_id", "component_key",
                                         "editor_kind", "node_id", "rule_id"}));
    EXPECT_EQ(plain.value("rule_id"), text("11111111-1111-1111-1111-111111111111"));
    EXPECT_EQ(plain.value("editor_kind"), text("action"));
    EXPECT_EQ(plain.value("component_count"), TelemetryValue(qint64(2)));

    ComponentEditorAnalyticsContext parameter = context.forParameter("text", RuleValueDisplay::textField);
    parameter.componentTitle = "Speak Text";
    const TelemetryProperties replaced =
        parameter.eventProperties({{"rule_id", QStringLiteral("other")}, {"extra", qint64(7)}});
    EXPECT_EQ(replaced.size(), 10);
    EXPECT_EQ(replaced.value("rule_id"), text("other"));
    EXPECT_EQ(replaced.value("extra"), TelemetryValue(qint64(7)));
    EXPECT_EQ(replaced.value("control_type"), text("text"));
    EXPECT_EQ(replaced.value("parameter_id"), text("text"));
    EXPECT_EQ(replaced.value("component_title"), text("Speak Text"));
}

TEST_F(EditorAnalyticsContext, ParameterChangeSendsTwoEventsWithTheGivenControlType) {
    ComponentEditorAnalyticsContext context = editorContext().forParameter("on", RuleValueDisplay::textField);
    context.componentCount = 0;
    context.trackParameterChange("checkbox", "toggle");
    const auto events = tracked();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].first, "Component Editor - Change Parameter");
    EXPECT_EQ(events[1].first, "Rule - Component Updated");
    EXPECT_EQ(events[0].second, events[1].second);
    EXPECT_EQ(events[0].second.value("control_type"), text("checkbox"));
    EXPECT_EQ(events[0].second.value("change_type"), text("toggle"));
    EXPECT_EQ(events[0].second.value("component_count"), TelemetryValue(qint64(0)));
}

TEST_F(EditorAnalyticsContext, ContextWithoutTrackerSendsNothing) {
    ComponentEditorAnalyticsContext context = editorContext();
    context.tracker = nullptr;
    context.trackParameterChange("menu", "select");
    EXPECT_TRUE(tracked().isEmpty());
}

TEST_F(EditorAnalyticsContext, PickerEventsLeaveOutTheCurrentComponentWhenAdding) {
    PickerAnalyticsContext adding{
        editorContext().ruleID, editorContext().nodeID, RuleNodeKind::trigger, "add", {}, {}, {}, {}};
    adding.tracker = &tracker;
    adding.targetComponentKey = "trigger.hotkey";
    adding.track(AnalyticsEvent::componentPickerSelectComponent, {{"position", qint64(3)}});

    PickerAnalyticsContext changing = adding;
    changing.selectionMode = "change";
    changing.currentComponentKey = RuleComponentKey("trigger.login");
    changing.currentComponentTitle = "Login";
    changing.track(AnalyticsEvent::componentPickerOpen);

    const auto events = tracked();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].first, "Component Picker - Select Component");
    EXPECT_EQ(events[0].second.keys(), QStringList({"component_key", "node_id", "picker_kind", "position",
                                                    "rule_id", "selection_mode"}));
    EXPECT_EQ(events[0].second.value("picker_kind"), text("trigger"));
    EXPECT_EQ(events[1].second.value("current_component_key"), text("trigger.login"));
    EXPECT_EQ(events[1].second.value("current_component_title"), text("Login"));
}

TEST(ValueDisplayControlType, EveryDisplayHasTheTypeOfItsGroup) {
    const std::map<QString, std::set<RuleValueDisplay>> groups{
        {"app_picker",
         {RuleValueDisplay::appPicker, RuleValueDisplay::urlApplicationPicker,
          RuleValueDisplay::openApplication}},
        {"collection",
         {RuleValueDisplay::applicationList, RuleValueDisplay::keyboardInputSequence,
          RuleValueDisplay::textComposition, RuleValueDisplay::stringComposition,
          RuleValueDisplay::tokenList}},
        {"menu",
         {RuleValueDisplay::audioOutputDevicePicker, RuleValueDisplay::compactMenu, RuleValueDisplay::menu,
          RuleValueDisplay::monthDaysPicker, RuleValueDisplay::modifierPicker, RuleValueDisplay::monthPicker,
          RuleValueDisplay::shortcutPicker, RuleValueDisplay::weekdayPicker,
          RuleValueDisplay::yearlyDatesPicker}},
        {"script_editor", {RuleValueDisplay::appleScriptEditor, RuleValueDisplay::shellScriptEditor}},
        {"checkbox", {RuleValueDisplay::checkbox}},
        {"number",
         {RuleValueDisplay::compactNumberField, RuleValueDisplay::imageResize,
          RuleValueDisplay::regionPosition, RuleValueDisplay::regionSize, RuleValueDisplay::numberCondition,
          RuleValueDisplay::numberField, RuleValueDisplay::windowPosition, RuleValueDisplay::windowSize}},
        {"text",
         {RuleValueDisplay::customVariableValue, RuleValueDisplay::imageConversion,
          RuleValueDisplay::imageSource, RuleValueDisplay::showContent, RuleValueDisplay::textField,
          RuleValueDisplay::unsupported}},
        {"date_picker",
         {RuleValueDisplay::datePicker, RuleValueDisplay::dateTimePicker,
          RuleValueDisplay::scheduleDateTime}},
        {"time_picker",
         {RuleValueDisplay::timePicker, RuleValueDisplay::scheduleBoundaryTime,
          RuleValueDisplay::scheduleEndBoundaryTime, RuleValueDisplay::scheduleTime}},
        {"file_picker",
         {RuleValueDisplay::filePath, RuleValueDisplay::fileOrFolderPath, RuleValueDisplay::fileResource,
          RuleValueDisplay::imageFilePath}},
        {"folder_picker", {RuleValueDisplay::folderPicker}},
        {"capture_picker",
         {RuleValueDisplay::screenPicker, RuleValueDisplay::captureTarget, RuleValueDisplay::pointTarget,
          RuleValueDisplay::windowTarget}},
        {"segmented", {RuleValueDisplay::segmented}},
        {"hotkey_recorder", {RuleValueDisplay::shortcut}},
        {"url", {RuleValueDisplay::typedString}},
    };
    int listed = 0;
    for (const auto& [type, displays] : groups) {
        listed += int(displays.size());
        for (RuleValueDisplay display : displays) {
            EXPECT_EQ(analyticsControlType(display), type) << rawValue(display).toStdString();
        }
    }
    EXPECT_EQ(listed, 53);
    EXPECT_EQ(allRuleValueDisplays().size(), 53);
}

} // namespace
} // namespace mivo::test
