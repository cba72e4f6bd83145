#include "ui/controls/component_editor_analytics_context.h"

#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"

namespace mivo {
namespace {

void insertWhenSet(TelemetryProperties& properties, const char* name, const std::optional<QString>& value) {
    if (value) {
        properties.insert(QString::fromLatin1(name), *value);
    }
}

void merge(TelemetryProperties& properties, const TelemetryProperties& extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        properties.insert(it.key(), it.value());
    }
}

} // namespace

TelemetryProperties ComponentEditorAnalyticsContext::eventProperties(const TelemetryProperties& extra) const {
    TelemetryProperties properties{
        {QStringLiteral("rule_id"), uuidText(ruleID)},
        {QStringLiteral("node_id"), uuidText(nodeID)},
        {QStringLiteral("editor_kind"), storedString(editorKind)},
        {QStringLiteral("component_instance_id"), uuidText(componentInstanceID)},
        {QStringLiteral("component_key"), componentKey.rawValue()},
        {QStringLiteral("component_count"), qint64(componentCount)},
    };
    insertWhenSet(properties, "component_title", componentTitle);
    insertWhenSet(properties, "parameter_id", parameterID);
    insertWhenSet(properties, "control_type", controlType);
    merge(properties, extra);
    return properties;
}

void ComponentEditorAnalyticsContext::trackParameterChange(const QString& controlType,
                                                           const QString& changeType) const {
    if (!tracker) {
        return;
    }
    const TelemetryProperties properties = eventProperties(
        {{QStringLiteral("control_type"), controlType}, {QStringLiteral("change_type"), changeType}});
    tracker->track({{analyticsEventName(AnalyticsEvent::componentEditorChangeParameter), properties},
                    {analyticsEventName(AnalyticsEvent::ruleComponentUpdated), properties}});
}

void ComponentEditorAnalyticsContext::track(AnalyticsEvent event, const TelemetryProperties& extra) const {
    if (tracker) {
        tracker->track(event, eventProperties(extra));
    }
}

ComponentEditorAnalyticsContext
ComponentEditorAnalyticsContext::forParameter(const QString& parameter, RuleValueDisplay display) const {
    ComponentEditorAnalyticsContext copy = *this;
    copy.parameterID = parameter;
    copy.controlType = analyticsControlType(display);
    return copy;
}

TelemetryProperties PickerAnalyticsContext::eventProperties(const TelemetryProperties& extra) const {
    TelemetryProperties properties{
        {QStringLiteral("rule_id"), uuidText(ruleID)},
        {QStringLiteral("node_id"), uuidText(nodeID)},
        {QStringLiteral("picker_kind"), storedString(pickerKind)},
        {QStringLiteral("selection_mode"), selectionMode},
    };
    if (currentComponentKey) {
        properties.insert(QStringLiteral("current_component_key"), currentComponentKey->rawValue());
    }
    insertWhenSet(properties, "current_component_title", currentComponentTitle);
    insertWhenSet(properties, "component_key", targetComponentKey);
    insertWhenSet(properties, "component_title", targetComponentTitle);
    merge(properties, extra);
    return properties;
}

void PickerAnalyticsContext::track(AnalyticsEvent event, const TelemetryProperties& extra) const {
    if (tracker) {
        tracker->track(event, eventProperties(extra));
    }
}

QString analyticsControlType(RuleValueDisplay display) {
    using D = RuleValueDisplay;
    switch (display) {
    case D::appPicker:
    case D::urlApplicationPicker:
    case D::openApplication:
        return QStringLiteral("app_picker");
    case D::applicationList:
    case D::keyboardInputSequence:
    case D::textComposition:
    case D::stringComposition:
    case D::tokenList:
        return QStringLiteral("collection");
    case D::audioOutputDevicePicker:
    case D::compactMenu:
    case D::menu:
    case D::monthDaysPicker:
    case D::modifierPicker:
    case D::monthPicker:
    case D::shortcutPicker:
    case D::weekdayPicker:
    case D::yearlyDatesPicker:
        return QStringLiteral("menu");
    case D::appleScriptEditor:
    case D::shellScriptEditor:
        return QStringLiteral("script_editor");
    case D::checkbox:
        return QStringLiteral("checkbox");
    case D::compactNumberField:
    case D::imageResize:
    case D::regionPosition:
    case D::regionSize:
    case D::numberCondition:
    case D::numberField:
    case D::windowPosition:
    case D::windowSize:
        return QStringLiteral("number");
    case D::customVariableValue:
    case D::imageConversion:
    case D::imageSource:
    case D::showContent:
    case D::textField:
    case D::unsupported:
        return QStringLiteral("text");
    case D::datePicker:
    case D::dateTimePicker:
    case D::scheduleDateTime:
        return QStringLiteral("date_picker");
    case D::timePicker:
    case D::scheduleBoundaryTime:
    case D::scheduleEndBoundaryTime:
    case D::scheduleTime:
        return QStringLiteral("time_picker");
    case D::filePath:
    case D::fileOrFolderPath:
    case D::fileResource:
    case D::imageFilePath:
        return QStringLiteral("file_picker");
    case D::folderPicker:
        return QStringLiteral("folder_picker");
    case D::screenPicker:
    case D::captureTarget:
    case D::pointTarget:
    case D::windowTarget:
        return QStringLiteral("capture_picker");
    case D::segmented:
        return QStringLiteral("segmented");
    case D::shortcut:
        return QStringLiteral("hotkey_recorder");
    case D::typedString:
        return QStringLiteral("url");
    }
    return QStringLiteral("text");
}

} // namespace mivo
