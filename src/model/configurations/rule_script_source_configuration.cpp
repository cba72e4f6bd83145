#include "model/configurations/rule_script_source_configuration.h"

#include "model/configurations/configuration_fields.h"
#include "shared/user_path.h"

#include <QFileInfo>

namespace mivo {

namespace {

const QString kMode = QStringLiteral("mode");
const QString kText = QStringLiteral("text");
const QString kFilePath = QStringLiteral("filePath");

// The text after the last "." of the last path component (trailing slashes ignored), or empty.
QString pathExtension(QString path) {
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString requiredExtension(RuleScriptFileFormat format) {
    return format == RuleScriptFileFormat::appleScript ? QStringLiteral("applescript") : QStringLiteral("sh");
}

} // namespace

std::optional<QString> message(RuleScriptFileStatus status, RuleScriptFileFormat format) {
    switch (status) {
    case RuleScriptFileStatus::valid:
        return std::nullopt;
    case RuleScriptFileStatus::missingPath:
        return QStringLiteral("Enter a script file path or choose a file.");
    case RuleScriptFileStatus::unavailable:
        return QStringLiteral("The script file is unavailable. Choose another file or edit the path.");
    case RuleScriptFileStatus::unreadable:
        return QStringLiteral("The script file cannot be read. Choose another file or edit the path.");
    case RuleScriptFileStatus::wrongExtension:
        return format == RuleScriptFileFormat::shellScript
                   ? QStringLiteral("Choose a shell script file with the .sh extension.")
                   : QStringLiteral("Choose an AppleScript file with the .applescript extension.");
    }
    return std::nullopt;
}

RuleScriptSourceConfiguration
RuleScriptSourceConfiguration::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return {};
    }
    RuleScriptSourceConfiguration configuration;
    if (const std::optional<QString> mode = detail::rawText(*dictionary, kMode)) {
        const std::optional<RuleScriptSourceMode> known = fromRawValue<RuleScriptSourceMode>(*mode);
        configuration.mode = known.value_or(RuleScriptSourceMode::text);
        configuration.hasValidMode = known.has_value();
    }
    configuration.text = detail::rawText(*dictionary, kText).value_or(QString());
    configuration.filePath = detail::rawText(*dictionary, kFilePath).value_or(QString());
    return configuration;
}

RuleComponentValue RuleScriptSourceConfiguration::componentValue() const {
    return RuleComponentValue::dictionary({
        {kMode, RuleComponentValue::string(rawValue(mode))},
        {kText, RuleComponentValue::string(text)},
        {kFilePath, RuleComponentValue::string(filePath)},
    });
}

bool RuleScriptSourceConfiguration::isConfigured(RuleScriptFileFormat format) const {
    if (!hasValidMode) {
        return false;
    }
    switch (mode) {
    case RuleScriptSourceMode::text:
        return !text.trimmed().isEmpty();
    case RuleScriptSourceMode::file:
        return fileStatus(filePath, format) == RuleScriptFileStatus::valid;
    }
    return false;
}

RuleScriptFileStatus RuleScriptSourceConfiguration::fileStatus(const QString& path,
                                                               RuleScriptFileFormat format) {
    const QString expanded = expandedUserPath(path);
    if (expanded.isEmpty()) {
        return RuleScriptFileStatus::missingPath;
    }
    if (pathExtension(expanded).toLower() != requiredExtension(format)) {
        return RuleScriptFileStatus::wrongExtension;
    }
    // A relative path would name a file under Mivo's own working folder.
    const QFileInfo info(expanded);
    if (!expanded.startsWith(u'/') || !info.exists() || info.isDir()) {
        return RuleScriptFileStatus::unavailable;
    }
    if (!info.isReadable()) {
        return RuleScriptFileStatus::unreadable;
    }
    return RuleScriptFileStatus::valid;
}

std::optional<QString> RuleScriptSourceConfiguration::fileValidationMessage(RuleScriptFileFormat format,
                                                                            const QString& path) {
    const RuleScriptFileStatus status = fileStatus(path, format);
    if (status == RuleScriptFileStatus::missingPath) {
        return std::nullopt;
    }
    return message(status, format);
}

const RuleComponentValue& RuleScriptSourceConfiguration::defaultComponentValue() {
    static const RuleComponentValue value = RuleScriptSourceConfiguration{}.componentValue();
    return value;
}

} // namespace mivo
