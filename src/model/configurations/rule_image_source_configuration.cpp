#include "model/configurations/rule_image_source_configuration.h"

#include "model/configurations/configuration_fields.h"

namespace mivo {

namespace {

const QString kSource = QStringLiteral("source");
const QString kText = QStringLiteral("text");
const QString kPath = QStringLiteral("path");
const QString kFolderPath = QStringLiteral("folderPath");
const QString kNameFilter = QStringLiteral("nameFilter");
const QString kTypeFilter = QStringLiteral("typeFilter");
const QString kSelection = QStringLiteral("selection");
const QString kResizeMode = QStringLiteral("resizeMode");
const QString kMaximumWidth = QStringLiteral("maximumWidth");
const QString kMaximumHeight = QStringLiteral("maximumHeight");
const QString kScale = QStringLiteral("scale");
const QString kFormat = QStringLiteral("format");

const detail::Dictionary kEmpty;

// An option compared exactly: a missing or non-string entry gives `missing` and counts as
// valid; a text that names no case gives `fallback` and does not.
template <typename E>
std::pair<E, bool> readOption(const detail::Dictionary& dictionary, const QString& key, E missing,
                              E fallback) {
    const std::optional<QString> text = detail::rawText(dictionary, key);
    if (!text) {
        return {missing, true};
    }
    const std::optional<E> option = fromRawValue<E>(*text);
    return {option.value_or(fallback), option.has_value()};
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

} // namespace

QString title(RuleImageFolderType type) {
    switch (type) {
    case RuleImageFolderType::any:
        return QStringLiteral("any");
    case RuleImageFolderType::png:
        return QStringLiteral("PNG");
    case RuleImageFolderType::jpeg:
        return QStringLiteral("JPEG");
    case RuleImageFolderType::heic:
        return QStringLiteral("HEIC");
    case RuleImageFolderType::tiff:
        return QStringLiteral("TIFF");
    case RuleImageFolderType::gif:
        return QStringLiteral("GIF");
    case RuleImageFolderType::webp:
        return QStringLiteral("WebP");
    }
    return {};
}

RuleImageFolderFilter RuleImageFolderFilter::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return {};
    }
    RuleImageFolderFilter filter;
    std::tie(filter.source, filter.hasValidSource) =
        readOption(*dictionary, kSource, RuleImageFolderFilterSource::any, RuleImageFolderFilterSource::any);
    filter.customText = detail::rawText(*dictionary, kText).value_or(QString());
    filter.variable = RuleVariableReference::fromComponentValue(value);
    return filter;
}

RuleComponentValue RuleImageFolderFilter::componentValue() const {
    detail::Dictionary entries{{kSource, RuleComponentValue::string(rawValue(source))}};
    if (!customText.isEmpty()) {
        entries.emplace(kText, RuleComponentValue::string(customText));
    }
    detail::insertReference(entries, variable);
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleImageFolderFilter::isConfigured() const {
    if (!hasValidSource) {
        return false;
    }
    switch (source) {
    case RuleImageFolderFilterSource::any:
        return true;
    case RuleImageFolderFilterSource::customText:
        return !isBlank(customText);
    case RuleImageFolderFilterSource::variable:
        return variable.has_value();
    }
    return false;
}

RuleImageSourceConfiguration
RuleImageSourceConfiguration::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* stored = detail::dictionaryOf(value);
    const detail::Dictionary& dictionary = stored ? *stored : kEmpty;
    RuleImageSourceConfiguration configuration;
    configuration.variable = RuleVariableReference::fromComponentValue(value);
    // Older values carry no "source": a reference then says the image comes from a variable.
    const RuleImageSourceKind missingSource =
        configuration.variable ? RuleImageSourceKind::variable : RuleImageSourceKind::image;
    std::tie(configuration.source, configuration.hasValidSource) =
        readOption(dictionary, kSource, missingSource, RuleImageSourceKind::image);
    configuration.path = detail::rawText(dictionary, kPath).value_or(QString());
    configuration.folderPath = detail::rawText(dictionary, kFolderPath).value_or(QString());
    if (const RuleComponentValue* filter = detail::entry(dictionary, kNameFilter)) {
        configuration.nameFilter = RuleImageFolderFilter::fromComponentValue(*filter);
    }
    std::tie(configuration.type, configuration.hasValidType) =
        readOption(dictionary, kTypeFilter, RuleImageFolderType::any, RuleImageFolderType::any);
    std::tie(configuration.selection, configuration.hasValidSelection) =
        readOption(dictionary, kSelection, RuleImageFolderSelection::first, RuleImageFolderSelection::first);
    return configuration;
}

RuleComponentValue RuleImageSourceConfiguration::componentValue() const {
    detail::Dictionary entries{
        {kSource, RuleComponentValue::string(rawValue(source))},
        {kNameFilter, nameFilter.componentValue()},
        {kTypeFilter, RuleComponentValue::string(rawValue(type))},
        {kSelection, RuleComponentValue::string(rawValue(selection))},
    };
    if (!path.isEmpty()) {
        entries.emplace(kPath, RuleComponentValue::string(path));
    }
    if (!folderPath.isEmpty()) {
        entries.emplace(kFolderPath, RuleComponentValue::string(folderPath));
    }
    detail::insertReference(entries, variable);
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleImageSourceConfiguration::isConfigured() const {
    if (!hasValidSource) {
        return false;
    }
    switch (source) {
    case RuleImageSourceKind::image:
        return !isBlank(path);
    case RuleImageSourceKind::variable:
        return variable.has_value();
    case RuleImageSourceKind::folder:
        return hasValidType && hasValidSelection && !isBlank(folderPath) && nameFilter.isConfigured();
    }
    return false;
}

QList<RuleVariableReference> RuleImageSourceConfiguration::variableReferences() const {
    switch (source) {
    case RuleImageSourceKind::image:
        return {};
    case RuleImageSourceKind::variable:
        return variable ? QList{*variable} : QList<RuleVariableReference>{};
    case RuleImageSourceKind::folder:
        if (nameFilter.source == RuleImageFolderFilterSource::variable && nameFilter.variable) {
            return {*nameFilter.variable};
        }
        return {};
    }
    return {};
}

const RuleComponentValue& RuleImageSourceConfiguration::defaultComponentValue() {
    static const RuleComponentValue value = RuleImageSourceConfiguration{}.componentValue();
    return value;
}

bool RuleImageResizeOptions::isConfigured() const {
    if (!hasValidMode) {
        return false;
    }
    switch (mode) {
    case RuleImageResizeMode::percentage:
        return scale >= 1 && scale <= 1000;
    case RuleImageResizeMode::fitWithin:
        return maximumWidth >= 1 && maximumWidth <= 32768 && maximumHeight >= 1 && maximumHeight <= 32768;
    }
    return false;
}

RuleImageResizeOptions imageResizeOptions(const RuleComponentValue& value) {
    const detail::Dictionary* stored = detail::dictionaryOf(value);
    const detail::Dictionary& dictionary = stored ? *stored : kEmpty;
    RuleImageResizeOptions options;
    std::tie(options.mode, options.hasValidMode) =
        readOption(dictionary, kResizeMode, RuleImageResizeMode::fitWithin, RuleImageResizeMode::fitWithin);
    const auto readInteger = [&](const QString& key, qint64& field) {
        if (const RuleComponentValue* entry = detail::entry(dictionary, key)) {
            field = entry->integerValue().value_or(field);
        }
    };
    readInteger(kMaximumWidth, options.maximumWidth);
    readInteger(kMaximumHeight, options.maximumHeight);
    readInteger(kScale, options.scale);
    return options;
}

RuleImageConversionFormatSelection imageConversionFormat(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return {};
    }
    RuleImageConversionFormatSelection selection;
    std::tie(selection.format, selection.isValid) =
        readOption(*dictionary, kFormat, RuleImageConversionFormat::png, RuleImageConversionFormat::png);
    return selection;
}

QString title(RuleImageFolderSelection selection) {
    switch (selection) {
    case RuleImageFolderSelection::newest:
        return QStringLiteral("Newest");
    case RuleImageFolderSelection::oldest:
        return QStringLiteral("Oldest");
    case RuleImageFolderSelection::first:
        return QStringLiteral("First");
    case RuleImageFolderSelection::last:
        break;
    }
    return QStringLiteral("Last");
}

} // namespace mivo
