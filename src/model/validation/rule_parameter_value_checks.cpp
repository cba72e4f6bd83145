#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_region_configuration.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/rule_value_editor_kind.h"
#include "model/configurations/rule_window_target.h"
#include "model/definitions/parameter_requirements.h"
#include "model/definitions/rule_parameter_definition.h"
#include "model/presentation/condition_phrases.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/validation/rule_component_specific_checks.h"
#include "model/validation/rule_draft_validator.h"
#include "shared/localization.h"
#include "shared/rule_shortcut_catalog_snapshot.h"

#include <QHash>

namespace mivo {

namespace {

const QString kPositionModeMessage =
    QStringLiteral("This position mode is unsupported. Choose another option.");
const QString kSizeModeMessage = QStringLiteral("This size mode is unsupported. Choose another option.");

RuleComponentValue valueOrNull(const RuleParameterDefinition& parameter,
                               const RuleComponentValue::Dictionary& values) {
    const auto entry = values.find(parameter.id);
    return entry == values.end() ? RuleComponentValue() : entry->second;
}

QString trimmedTitle(const RuleParameterDefinition& parameter) {
    return localizedAppString(QStringLiteral("parameter.") + parameter.id + QStringLiteral(".title"),
                              parameter.title)
        .trimmed();
}

std::optional<QString> windowVariableMessage(const RuleParameterDefinition& parameter,
                                             const RuleComponentValue::Dictionary& values,
                                             const std::optional<RuleVariableScope>& scope,
                                             const std::optional<RuleComponentKey>& componentKey) {
    const RuleWindowTarget target = RuleWindowTarget::fromComponentValue(valueOrNull(parameter, values));
    if (!target.variable) {
        return std::nullopt;
    }
    const std::optional<RuleScopedVariable> found =
        scope ? scope->scopedVariable(*target.variable) : std::nullopt;
    const bool usable = found && found->variable.schema == RuleValueSchema::window() &&
                        (!componentKey || RuleWindowTarget::isActivatableTarget(found->variable.reference,
                                                                                componentKey->rawValue()));
    if (usable) {
        return std::nullopt;
    }
    return unavailableVariableIncompleteMessage(*target.variable);
}

} // namespace

QString acronymSpelling(const QString& word) {
    static const QHash<QString, QString> fixed{
        {QStringLiteral("applescript"), QStringLiteral("AppleScript")},
        {QStringLiteral("bssid"), QStringLiteral("BSSID")},
        {QStringLiteral("id"), QStringLiteral("ID")},
        {QStringLiteral("ids"), QStringLiteral("IDs")},
        {QStringLiteral("ip"), QStringLiteral("IP")},
        {QStringLiteral("javascript"), QStringLiteral("JavaScript")},
        {QStringLiteral("json"), QStringLiteral("JSON")},
        {QStringLiteral("mac"), QStringLiteral("Mac")},
        {QStringLiteral("pdf"), QStringLiteral("PDF")},
        {QStringLiteral("url"), QStringLiteral("URL")},
        {QStringLiteral("urls"), QStringLiteral("URLs")},
        {QStringLiteral("usb"), QStringLiteral("USB")},
        {QStringLiteral("wi-fi"), QStringLiteral("Wi-Fi")},
    };
    const QString lower = word.toLower();
    return fixed.value(lower, lower);
}

QString parameterTitlePhrase(const QString& title) {
    QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        word = acronymSpelling(word);
    }
    return words.join(QLatin1Char(' '));
}

QString RuleDraftValidator::chooseOptionMessage(const RuleParameterDefinition& parameter) {
    const QString title = trimmedTitle(parameter);
    const QString lower = title.toLower();
    static const QStringList generic{QStringLiteral("value"), QStringLiteral("content"),
                                     QStringLiteral("input"), QStringLiteral("option")};
    if (lower.isEmpty() || generic.contains(lower)) {
        return QStringLiteral("Choose an option.");
    }
    if (lower.startsWith(QLatin1String("choose "))) {
        return title + QLatin1Char('.');
    }
    return QStringLiteral("Choose the ") + parameterTitlePhrase(title) + QLatin1Char('.');
}

QString RuleDraftValidator::enterValueMessage(const RuleParameterDefinition& parameter,
                                              const QString& defaultText) {
    const QString title = trimmedTitle(parameter);
    const QString lower = title.toLower();
    static const QStringList generic{QStringLiteral("value"), QStringLiteral("content"),
                                     QStringLiteral("input"), QStringLiteral("number"),
                                     QStringLiteral("text")};
    if (lower.isEmpty() || generic.contains(lower)) {
        return defaultText;
    }
    return QStringLiteral("Enter the ") + parameterTitlePhrase(title) + QLatin1Char('.');
}

QString RuleDraftValidator::missingValueMessage(const RuleParameterDefinition& parameter) {
    using D = RuleValueDisplay;
    switch (parameter.schema.display) {
    case D::appPicker:
    case D::urlApplicationPicker:
    case D::openApplication:
        return QStringLiteral("Choose an application.");
    case D::applicationList:
        return QStringLiteral("Choose at least one application.");
    case D::audioOutputDevicePicker:
        return QStringLiteral("Choose an audio output device.");
    case D::compactMenu:
    case D::menu:
    case D::segmented:
        return chooseOptionMessage(parameter);
    case D::customVariableValue:
        return QStringLiteral("Choose what to store.");
    case D::datePicker:
        return QStringLiteral("Choose a date.");
    case D::dateTimePicker:
    case D::scheduleDateTime:
        return QStringLiteral("Choose a date and time.");
    case D::timePicker:
    case D::scheduleBoundaryTime:
    case D::scheduleEndBoundaryTime:
    case D::scheduleTime:
        return QStringLiteral("Choose a time.");
    case D::fileResource:
        // One display serves files, folders and either: the path member's own picker says which
        // kind to ask for.
        if (parameter.schema.fields) {
            for (const RuleValueField& field : *parameter.schema.fields) {
                if (field.id == u"path" && field.schema.display != D::fileResource) {
                    RuleParameterDefinition path = parameter;
                    path.schema = field.schema;
                    return missingValueMessage(path);
                }
            }
        }
        return QStringLiteral("Choose a file.");
    case D::filePath:
    case D::imageFilePath:
        return QStringLiteral("Choose a file.");
    case D::fileOrFolderPath:
        return QStringLiteral("Choose a file or folder.");
    case D::folderPicker:
        return QStringLiteral("Choose a folder.");
    case D::imageConversion:
    case D::imageResize:
    case D::imageSource:
        return QStringLiteral("Choose an image.");
    case D::keyboardInputSequence:
        return QStringLiteral("Add keyboard input.");
    case D::regionPosition:
    case D::regionSize:
        return QStringLiteral("Choose a screen region.");
    case D::monthDaysPicker:
        return QStringLiteral("Choose at least one day of the month.");
    case D::modifierPicker:
        return QStringLiteral("Choose modifier keys.");
    case D::monthPicker:
        return QStringLiteral("Choose at least one month.");
    case D::showContent:
        return QStringLiteral("Choose what to show.");
    case D::screenPicker:
        return QStringLiteral("Choose a screen.");
    case D::captureTarget:
        return QStringLiteral("Choose what to capture.");
    case D::pointTarget:
        return QStringLiteral("Choose a point.");
    case D::shortcut:
        return QStringLiteral("Record a valid shortcut.");
    case D::shortcutPicker:
        return QStringLiteral("Choose a Shortcut.");
    case D::textField:
    case D::textComposition:
    case D::stringComposition:
    case D::typedString:
        return enterValueMessage(parameter, QStringLiteral("Enter text."));
    case D::tokenList:
        return QStringLiteral("Add at least one item.");
    case D::weekdayPicker:
        return QStringLiteral("Choose at least one day of the week.");
    case D::windowPosition:
    case D::windowSize:
    case D::windowTarget:
        return QStringLiteral("Choose a window.");
    case D::yearlyDatesPicker:
        return QStringLiteral("Choose at least one date.");
    case D::appleScriptEditor:
    case D::shellScriptEditor:
    case D::checkbox:
    case D::compactNumberField:
    case D::numberCondition:
    case D::numberField:
    case D::unsupported:
        break;
    }
    switch (editorKind(parameter.schema)) {
    case RuleValueEditorKind::application:
        return QStringLiteral("Choose an application.");
    case RuleValueEditorKind::array:
    case RuleValueEditorKind::dictionary:
        return QStringLiteral("Finish configuring this input.");
    case RuleValueEditorKind::boolean:
    case RuleValueEditorKind::enumString:
        return chooseOptionMessage(parameter);
    case RuleValueEditorKind::date:
        return QStringLiteral("Choose a date.");
    case RuleValueEditorKind::integer:
        return enterValueMessage(parameter, QStringLiteral("Enter a whole number."));
    case RuleValueEditorKind::number:
        return enterValueMessage(parameter, QStringLiteral("Enter a number."));
    case RuleValueEditorKind::string:
        return enterValueMessage(parameter, QStringLiteral("Enter text."));
    case RuleValueEditorKind::stringList:
        return QStringLiteral("Add at least one text item.");
    case RuleValueEditorKind::time:
        return QStringLiteral("Choose a time.");
    }
    return QStringLiteral("Finish configuring this input.");
}

std::optional<QString>
RuleDraftValidator::specificMissingValueMessage(const RuleParameterDefinition& parameter,
                                                const RuleComponentValue::Dictionary& values) {
    const RuleComponentValue value = valueOrNull(parameter, values);
    const RuleValueSchema& schema = parameter.schema;
    if (schema.display == RuleValueDisplay::appleScriptEditor ||
        schema.display == RuleValueDisplay::shellScriptEditor) {
        const RuleScriptSourceConfiguration script = RuleScriptSourceConfiguration::fromComponentValue(value);
        if (script.mode == RuleScriptSourceMode::file) {
            const RuleScriptFileFormat format = schema.display == RuleValueDisplay::shellScriptEditor
                                                    ? RuleScriptFileFormat::shellScript
                                                    : RuleScriptFileFormat::appleScript;
            return message(RuleScriptSourceConfiguration::fileStatus(script.filePath, format), format);
        }
    }
    if (schema == RuleValueSchema::regionPosition() &&
        RuleRegionPositionConfiguration::fromComponentValue(value).unsupportedModeRawValue) {
        return kPositionModeMessage;
    }
    if (schema == RuleValueSchema::regionSize() &&
        RuleRegionSizeConfiguration::fromComponentValue(value).unsupportedModeRawValue) {
        return kSizeModeMessage;
    }
    if (schema == RuleValueSchema::captureTarget()) {
        const RuleCaptureTarget target = RuleCaptureTarget::fromComponentValue(value);
        if (target.regionPosition().unsupportedModeRawValue) {
            return kPositionModeMessage;
        }
        if (target.regionSize().unsupportedModeRawValue) {
            return kSizeModeMessage;
        }
    }
    return std::nullopt;
}

std::optional<QString>
RuleDraftValidator::shortcutAvailabilityMessage(const RuleParameterDefinition& parameter,
                                                const RuleComponentValue::Dictionary& values,
                                                const RuleShortcutCatalogSnapshot& shortcuts) {
    if (parameter.schema.display != RuleValueDisplay::shortcutPicker) {
        return std::nullopt;
    }
    const RuleComponentValue value = valueOrNull(parameter, values);
    if (value.asString() == nullptr) {
        return std::nullopt;
    }
    const QString name = value.asString()->trimmed();
    // While the list is being read, or could not be read, every name gets the benefit of the doubt.
    if (name.isEmpty() || shortcuts.state.kind != RuleShortcutCatalogSnapshot::Kind::available ||
        shortcuts.names.contains(name)) {
        return std::nullopt;
    }
    return QStringLiteral("Choose an available Shortcut.");
}

std::optional<QString> RuleDraftValidator::validateParameterValues(
    const RuleComponentValue::Dictionary& values, const QList<RuleParameterDefinition>& parameters,
    const std::optional<RuleVariableScope>& scope, const std::optional<RuleComponentKey>& componentKey,
    const RuleShortcutCatalogSnapshot& shortcuts) {
    for (const RuleParameterDefinition& parameter : parameters) {
        const auto entry = values.find(parameter.id);
        if (parameter.valueType == RuleValueType::array && entry != values.end()) {
            const RuleComponentValue::Array* array = entry->second.asArray();
            if (array == nullptr || (array->empty() && isParameterRequired(parameter, values)) ||
                (array->size() > 1 && parameter.schema.cardinality != RuleValueCardinality::multiple)) {
                return missingValueMessage(parameter);
            }
        }
        const bool hasValue = entry != values.end() && !entry->second.isNull();
        if (!hasConfiguredValue(parameter, values)) {
            // A timeout that is there but out of range is not missing: say what it must be.
            if (hasValue && componentKey && isWaitUntilTimeout(componentKey->rawValue(), parameter.id) &&
                sourcedNumber(entry->second)) {
                return waitUntilTimeoutRangeMessage();
            }
            if (hasValue || isParameterRequired(parameter, values)) {
                if (std::optional<QString> specific = specificMissingValueMessage(parameter, values)) {
                    return specific;
                }
                return missingValueMessage(parameter);
            }
            continue;
        }
        if (std::optional<QString> message = shortcutAvailabilityMessage(parameter, values, shortcuts)) {
            return message;
        }
        if (parameter.schema == RuleValueSchema::windowTarget()) {
            if (std::optional<QString> message =
                    windowVariableMessage(parameter, values, scope, componentKey)) {
                return message;
            }
        }
    }
    return std::nullopt;
}

} // namespace mivo
