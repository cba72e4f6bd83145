#include "model/configurations/rule_file_resource_configuration.h"

#include "model/configurations/configuration_fields.h"

namespace mivo {

namespace {

const QString kSource = QStringLiteral("source");
const QString kPath = QStringLiteral("path");

} // namespace

RuleFileResourceConfiguration
RuleFileResourceConfiguration::fromComponentValue(const RuleComponentValue& value) {
    const detail::Dictionary* dictionary = detail::dictionaryOf(value);
    if (!dictionary) {
        return {};
    }
    RuleFileResourceConfiguration configuration;
    std::tie(configuration.source, configuration.hasValidSource) =
        detail::readFlaggedOption(*dictionary, kSource, RuleFileResourceSource::selected);
    configuration.path = detail::rawText(*dictionary, kPath).value_or(QString());
    configuration.variable = RuleVariableReference::fromComponentValue(value);
    return configuration;
}

RuleComponentValue RuleFileResourceConfiguration::componentValue() const {
    detail::Dictionary entries{{kSource, RuleComponentValue::string(rawValue(source))}};
    if (!path.isEmpty()) {
        entries.emplace(kPath, RuleComponentValue::string(path));
    }
    detail::insertReference(entries, variable);
    return RuleComponentValue::dictionary(std::move(entries));
}

bool RuleFileResourceConfiguration::isConfigured() const {
    if (!hasValidSource) {
        return false;
    }
    switch (source) {
    case RuleFileResourceSource::selected:
        return !path.trimmed().isEmpty();
    case RuleFileResourceSource::variable:
        return variable.has_value();
    }
    return false;
}

const RuleComponentValue& RuleFileResourceConfiguration::defaultComponentValue() {
    static const RuleComponentValue value = RuleFileResourceConfiguration{}.componentValue();
    return value;
}

bool RuleFileResourceConfiguration::acceptsVariableSchema(const RuleValueSchema& schema,
                                                          RuleFileResourceRequirement requirement) {
    const bool isFile = schema == RuleValueSchema::filePath() || schema == RuleValueSchema::imageFilePath();
    const bool isFolder = schema == RuleValueSchema::folderPath();
    switch (requirement) {
    case RuleFileResourceRequirement::file:
        return isFile;
    case RuleFileResourceRequirement::folder:
        return isFolder;
    case RuleFileResourceRequirement::fileOrFolder:
        return isFile || isFolder || schema == RuleValueSchema::fileOrFolderPath();
    }
    return false;
}

std::optional<RuleFileResourceRequirement>
ruleFileResourceRequirementFromParameterSchema(const RuleValueSchema& parameterSchema) {
    if (parameterSchema == RuleValueSchema::fileResource()) {
        return RuleFileResourceRequirement::file;
    }
    if (parameterSchema == RuleValueSchema::folderResource()) {
        return RuleFileResourceRequirement::folder;
    }
    if (parameterSchema == RuleValueSchema::fileOrFolderResource()) {
        return RuleFileResourceRequirement::fileOrFolder;
    }
    return std::nullopt;
}

} // namespace mivo
