#include "model/definitions/parameter_requirements.h"

#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_file_resource_configuration.h"
#include "model/configurations/rule_hotkey.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_keyboard_input.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "model/configurations/rule_point_target.h"
#include "model/configurations/rule_region_configuration.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/rule_text_composition.h"
#include "model/configurations/rule_window_target.h"
#include "model/configurations/window_target_options.h"
#include "model/variables/rule_variable_reference.h"

#include <QFileInfo>

namespace mivo {

bool isInputSourceParameter(const RuleParameterDefinition& parameter) {
    return parameter.id == u"inputSource" && parameter.schema.valueType == RuleValueType::string &&
           parameter.schema.display == RuleValueDisplay::compactMenu;
}

namespace {

using Display = RuleValueDisplay;
using Dictionary = RuleComponentValue::Dictionary;

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

const RuleComponentValue* entryOf(const Dictionary& dictionary, const QString& key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

bool passesOptions(const RuleParameterDefinition& parameter, const RuleComponentValue& value) {
    const QString* text = value.asString();
    if (!text) {
        return false;
    }
    if (isInputSourceParameter(parameter)) {
        return !text->trimmed().isEmpty();
    }
    const QList<RuleValueOption>& options = parameter.schema.options;
    return std::any_of(options.cbegin(), options.cend(),
                       [&](const RuleValueOption& option) { return option.key == *text; });
}

bool isURLApplicationConfigured(const RuleComponentValue& value) {
    const RuleApplicationReference* application = value.asApplication();
    if (!application || !application->isSpecified()) {
        return false;
    }
    if (application->bundleIdentifier == openURLDefaultApplicationBundleIdentifier()) {
        return true;
    }
    if (isBlank(application->path)) {
        return true;
    }
    return QFileInfo::exists(application->path->trimmed());
}

bool isRunningApplicationConfigured(const RuleComponentValue& value) {
    const RuleApplicationReference* application = value.asApplication();
    if (!application || !application->isSpecified()) {
        return false;
    }
    if (!application->bundleIdentifier) {
        return true;
    }
    return *application->bundleIdentifier != RuleApplicationReference::anyApplicationBundleIdentifier() &&
           *application->bundleIdentifier != openURLDefaultApplicationBundleIdentifier();
}

bool fitsType(const RuleComponentValue& member, RuleValueType type) {
    if (member.isNull()) {
        return false;
    }
    if (member.type() == RuleComponentValue::ValueType::integer) {
        return type == RuleValueType::integer || type == RuleValueType::number;
    }
    return rawName(type) == member.typeName();
}

bool isRequiredMemberConfigured(const RuleParameterDefinition& parameter, const Dictionary& values,
                                const RuleComponentValue& value) {
    const Dictionary* dictionary = value.asDictionary();
    if (!dictionary || dictionary->empty()) {
        return false;
    }
    const RuleComponentValue* member = entryOf(*dictionary, *parameter.requiredValueKey);
    if (!member || !hasContent(*member)) {
        return false;
    }
    if (!parameter.requiredValueTypeParameterID) {
        return true;
    }
    const RuleComponentValue* selector = entryOf(values, *parameter.requiredValueTypeParameterID);
    const QString* selected = selector ? selector->asString() : nullptr;
    if (!selected) {
        return true;
    }
    const auto permitted = parameter.requiredValueTypes.find(*selected);
    if (permitted == parameter.requiredValueTypes.end()) {
        return true;
    }
    return std::any_of(permitted->second.cbegin(), permitted->second.cend(),
                       [&](RuleValueType type) { return fitsType(*member, type); });
}

bool isModifierTextCanonical(const RuleComponentValue& value) {
    const QString* text = value.asString();
    return text && RuleHotkey::Modifiers::fromText(*text).names().join(u',') == *text;
}

bool isApplicationListConfigured(const RuleComponentValue& value) {
    const RuleComponentValue::Array* array = value.asArray();
    return array && std::all_of(array->cbegin(), array->cend(), [](const RuleComponentValue& element) {
               const RuleApplicationReference* application = element.asApplication();
               return application && application->isSpecified();
           });
}

bool isShowContentConfigured(const RuleComponentValue& value) {
    // A content value: {"type": "text" or "image", "payload": ...}.
    const Dictionary* dictionary = value.asDictionary();
    if (!dictionary) {
        return false;
    }
    const RuleComponentValue* type = entryOf(*dictionary, QStringLiteral("type"));
    const RuleComponentValue* payload = entryOf(*dictionary, QStringLiteral("payload"));
    const QString* kind = type ? type->asString() : nullptr;
    if (!kind || !payload) {
        return false;
    }
    if (*kind == u"image") {
        return RuleImageSourceConfiguration::fromComponentValue(*payload).isConfigured();
    }
    if (*kind == u"text") {
        const std::vector<RuleTextFragment> fragments =
            RuleTextComposition::fromComponentValue(*payload).fragments;
        return !fragments.empty() &&
               std::all_of(fragments.cbegin(), fragments.cend(),
                           [](const RuleTextFragment& fragment) { return fragment.isConfigured(); });
    }
    return false;
}

bool isWindowSizeConfigured(const RuleComponentValue& value) {
    const Dictionary* dictionary = value.asDictionary();
    if (!dictionary) {
        return false;
    }
    const auto sideIsSet = [&](const QString& sourceKey, const QString& sizeKey) {
        const RuleComponentValue* source = entryOf(*dictionary, sourceKey);
        const QString* sourceText = source ? source->asString() : nullptr;
        const RuleWindowDimensionSource dimension = sourceText
                                                        ? fromRawValue<RuleWindowDimensionSource>(*sourceText)
                                                              .value_or(RuleWindowDimensionSource::custom)
                                                        : RuleWindowDimensionSource::custom;
        if (dimension != RuleWindowDimensionSource::custom) {
            return true;
        }
        const RuleComponentValue* size = entryOf(*dictionary, sizeKey);
        return size && isConfiguredValue(RuleValueType::number, false, *size);
    };
    return sideIsSet(QStringLiteral("widthSource"), QStringLiteral("width")) &&
           sideIsSet(QStringLiteral("heightSource"), QStringLiteral("height"));
}

bool isPlainValueConfigured(const RuleParameterDefinition& parameter, const RuleComponentValue& value) {
    if (!isConfiguredValue(parameter.valueType, parameter.acceptsAnyValueType, value)) {
        return false;
    }
    if (!parameter.schema.range) {
        return true;
    }
    if (const double* number = value.asNumber()) {
        return parameter.schema.range->accepts(*number);
    }
    if (const qint64* integer = value.asInteger()) {
        return parameter.schema.range->accepts(static_cast<double>(*integer));
    }
    return true;
}

} // namespace

bool isParameterRequired(const RuleParameterDefinition& parameter, const Dictionary& values) {
    if (parameter.isRequired) {
        return true;
    }
    if (parameter.requiredWhen.empty()) {
        return false;
    }
    return std::all_of(parameter.requiredWhen.cbegin(), parameter.requiredWhen.cend(),
                       [&](const auto& condition) {
                           const RuleComponentValue* value = entryOf(values, condition.first);
                           const QString* text = value ? value->asString() : nullptr;
                           return text && condition.second.contains(*text);
                       });
}

bool satisfiesCardinality(const RuleParameterDefinition& parameter, const Dictionary& values) {
    if (parameter.valueType != RuleValueType::array) {
        return true;
    }
    const RuleComponentValue* value = entryOf(values, parameter.id);
    if (!value) {
        return true;
    }
    const RuleComponentValue::Array* array = value->asArray();
    if (!array) {
        return false;
    }
    if (array->empty() && isParameterRequired(parameter, values)) {
        return false;
    }
    return array->size() < 2 || parameter.schema.cardinality == RuleValueCardinality::multiple;
}

bool hasConfiguredValue(const RuleParameterDefinition& parameter, const Dictionary& values) {
    const RuleComponentValue* found = entryOf(values, parameter.id);
    if (!found || !satisfiesCardinality(parameter, values)) {
        return false;
    }
    const RuleComponentValue& value = *found;
    const RuleValueSchema& schema = parameter.schema;
    if (!schema.options.isEmpty() && !passesOptions(parameter, value)) {
        return false;
    }
    const Display display = schema.display;
    if (display == Display::urlApplicationPicker) {
        return isURLApplicationConfigured(value);
    }
    if (schema == RuleValueSchema::runningApplication()) {
        return isRunningApplicationConfigured(value);
    }
    if (display == Display::fileResource) {
        return RuleFileResourceConfiguration::fromComponentValue(value).isConfigured();
    }
    if (schema == RuleValueSchema::openApplication()) {
        return RuleOpenApplicationConfiguration::fromComponentValue(value).isConfigured();
    }
    if (parameter.requiredValueKey) {
        return isRequiredMemberConfigured(parameter, values, value);
    }
    if (display == Display::modifierPicker) {
        return isModifierTextCanonical(value);
    }
    if (display == Display::shortcut) {
        const QString* text = value.asString();
        return text && RuleHotkey::fromText(*text, true).has_value();
    }
    if (schema == RuleValueSchema::windowTarget()) {
        return RuleWindowTarget::fromComponentValue(value).isConfigured();
    }
    if (schema == RuleValueSchema::captureTarget()) {
        return RuleCaptureTarget::fromComponentValue(value).isConfigured();
    }
    if (schema == RuleValueSchema::pointTarget()) {
        return RulePointTarget::fromComponentValue(value).isConfigured();
    }
    if (display == Display::applicationList) {
        return isApplicationListConfigured(value);
    }
    if (display == Display::appleScriptEditor || display == Display::shellScriptEditor) {
        return RuleScriptSourceConfiguration::fromComponentValue(value).isConfigured(
            display == Display::shellScriptEditor ? RuleScriptFileFormat::shellScript
                                                  : RuleScriptFileFormat::appleScript);
    }
    if (display == Display::keyboardInputSequence) {
        return RuleKeyboardInputSequence::isWithinLimits(
            RuleKeyboardInputSequence::fromComponentValue(value));
    }
    if (display == Display::showContent) {
        return isShowContentConfigured(value);
    }
    if (display == Display::textComposition || display == Display::stringComposition) {
        return textFragmentsAreConfigured(schema.cardinality, isParameterRequired(parameter, values),
                                          RuleTextComposition::fromComponentValue(value).fragments);
    }
    if (schema == RuleValueSchema::imageSource()) {
        return RuleImageSourceConfiguration::fromComponentValue(value).isConfigured();
    }
    if (schema == RuleValueSchema::imageResize()) {
        return imageResizeOptions(value).isConfigured();
    }
    if (schema == RuleValueSchema::imageConversion()) {
        return imageConversionFormat(value).isValid;
    }
    if (schema == RuleValueSchema::regionPosition()) {
        return RuleRegionPositionConfiguration::fromComponentValue(value).isValid();
    }
    if (schema == RuleValueSchema::regionSize()) {
        return RuleRegionSizeConfiguration::fromComponentValue(value).isValid();
    }
    if (schema == RuleValueSchema::windowPosition()) {
        const Dictionary* dictionary = value.asDictionary();
        return dictionary && !dictionary->empty() && ruleWindowPositionPresetFromComponentValue(*dictionary);
    }
    if (schema == RuleValueSchema::windowSize()) {
        return isWindowSizeConfigured(value);
    }
    return isPlainValueConfigured(parameter, value);
}

bool isConfiguredValue(RuleValueType type, bool acceptsAnyValueType, const RuleComponentValue& value) {
    if (acceptsAnyValueType) {
        return !value.isEmptyValue();
    }
    if (type == RuleValueType::number && sourcedVariableReference(value)) {
        return true;
    }
    using Case = RuleComponentValue::ValueType;
    switch (value.type()) {
    case Case::application:
        return type == RuleValueType::application && value.asApplication()->isSpecified();
    case Case::array:
        return type == RuleValueType::array && !value.asArray()->empty();
    case Case::boolean:
        return type == RuleValueType::boolean;
    case Case::integer:
        return type == RuleValueType::integer || type == RuleValueType::number;
    case Case::number:
        return type == RuleValueType::number;
    case Case::string:
        return type == RuleValueType::string && !value.asString()->trimmed().isEmpty();
    case Case::stringList: {
        const QStringList& texts = *value.asStringList();
        return type == RuleValueType::stringList &&
               std::any_of(texts.cbegin(), texts.cend(),
                           [](const QString& text) { return !text.trimmed().isEmpty(); });
    }
    case Case::date:
        return type == RuleValueType::date;
    case Case::time:
        return type == RuleValueType::time;
    case Case::dictionary:
        return type == RuleValueType::dictionary && !value.asDictionary()->empty();
    case Case::null:
        return false;
    }
    return false;
}

bool hasContent(const RuleComponentValue& value) {
    if (const Dictionary* dictionary = value.asDictionary()) {
        return std::any_of(dictionary->cbegin(), dictionary->cend(), [](const auto& entry) {
            return entry.first != u"source" && hasContent(entry.second);
        });
    }
    if (const RuleComponentValue::Array* array = value.asArray()) {
        return !array->empty() && std::all_of(array->cbegin(), array->cend(), hasContent);
    }
    return !value.isEmptyValue();
}

} // namespace mivo
