#include "model/definitions/rule_component_definition.h"

#include "model/definitions/rule_variable_definition.h"
#include "model/json/json_coding.h"

#include <QJsonArray>
#include <algorithm>

namespace mivo {

namespace {

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& text) {
    if (text) {
        object.insert(key, *text);
    }
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<qint64>& number) {
    if (number) {
        object.insert(key, *number);
    }
}

QJsonArray stringsToJson(const QStringList& texts) {
    QJsonArray array;
    for (const QString& text : texts) {
        array.append(text);
    }
    return array;
}

QStringList stringsFromJson(const QJsonValue& json) {
    const QJsonArray array = arrayFromJson(json);
    QStringList texts;
    texts.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        texts.append(readAtIndex(i, [&] { return stringFromJson(array.at(i)); }));
    }
    return texts;
}

template <typename Value, typename Write>
QJsonObject mapToJson(const std::map<QString, Value>& map, Write&& write) {
    QJsonObject object;
    for (const auto& [key, value] : map) {
        object.insert(key, write(value));
    }
    return object;
}

template <typename Read>
auto mapFromJson(const QJsonValue& json, Read&& read) -> std::map<QString, decltype(read(QJsonValue()))> {
    const QJsonObject object = objectFromJson(json);
    std::map<QString, decltype(read(QJsonValue()))> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        map.emplace(it.key(), readAtKey(it.key(), [&] { return read(it.value()); }));
    }
    return map;
}

QJsonArray valueTypesToJson(const QList<RuleValueType>& types) {
    QJsonArray array;
    for (const RuleValueType type : types) {
        array.append(toJson(type));
    }
    return array;
}

QList<RuleValueType> valueTypesFromJson(const QJsonValue& json) {
    const QJsonArray array = arrayFromJson(json);
    QList<RuleValueType> types;
    for (qsizetype i = 0; i < array.size(); ++i) {
        types.append(readAtIndex(i, [&] { return ruleValueTypeFromJson(array.at(i)); }));
    }
    return types;
}

} // namespace

bool operator==(const RuleParameterDefaultValueFactory& left, const RuleParameterDefaultValueFactory& right) {
    if (left.kind != right.kind) {
        return false;
    }
    const bool hasOffset = left.kind == RuleParameterDefaultValueFactory::Case::dateOffset ||
                           left.kind == RuleParameterDefaultValueFactory::Case::timeOffset;
    return !hasOffset || left.seconds == right.seconds;
}

QJsonObject RuleParameterDefinition::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("valueType"), mivo::toJson(valueType)},
        {QStringLiteral("schema"), schema.toJson()},
        {QStringLiteral("isRequired"), isRequired},
        {QStringLiteral("minimumItemCount"), minimumItemCount},
        {QStringLiteral("requiredWhen"), mapToJson(requiredWhen, stringsToJson)},
        {QStringLiteral("acceptsAnyValueType"), acceptsAnyValueType},
        {QStringLiteral("requiredValueTypes"), mapToJson(requiredValueTypes, valueTypesToJson)},
    };
    insertOptional(object, QStringLiteral("configuredValuePrefix"), configuredValuePrefix);
    insertOptional(object, QStringLiteral("additionalItemPlaceholder"), additionalItemPlaceholder);
    insertOptional(object, QStringLiteral("requiredValueKey"), requiredValueKey);
    insertOptional(object, QStringLiteral("requiredValueTypeParameterID"), requiredValueTypeParameterID);
    if (defaultValue) {
        object.insert(QStringLiteral("defaultValue"), defaultValue->toJson());
    }
    return object;
}

RuleParameterDefinition RuleParameterDefinition::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleParameterDefinition definition;
    definition.id = reader.read(QStringLiteral("id"), stringFromJson);
    definition.title = reader.read(QStringLiteral("title"), stringFromJson);
    definition.valueType = reader.read(QStringLiteral("valueType"), ruleValueTypeFromJson);
    definition.schema = reader.readOptional(QStringLiteral("schema"), RuleValueSchema::fromJson)
                            .value_or(RuleValueSchema(definition.valueType));
    definition.isRequired = reader.readOptional(QStringLiteral("isRequired"), boolFromJson).value_or(false);
    definition.minimumItemCount = std::max<qint64>(
        0, reader.readOptional(QStringLiteral("minimumItemCount"), integerFromJson).value_or(1));
    definition.configuredValuePrefix =
        reader.readOptional(QStringLiteral("configuredValuePrefix"), stringFromJson);
    definition.additionalItemPlaceholder =
        reader.readOptional(QStringLiteral("additionalItemPlaceholder"), stringFromJson);
    definition.requiredWhen =
        reader
            .readOptional(QStringLiteral("requiredWhen"),
                          [](const QJsonValue& member) { return mapFromJson(member, stringsFromJson); })
            .value_or(std::map<QString, QStringList>{});
    definition.acceptsAnyValueType =
        reader.readOptional(QStringLiteral("acceptsAnyValueType"), boolFromJson).value_or(false);
    definition.requiredValueKey = reader.readOptional(QStringLiteral("requiredValueKey"), stringFromJson);
    definition.requiredValueTypeParameterID =
        reader.readOptional(QStringLiteral("requiredValueTypeParameterID"), stringFromJson);
    definition.requiredValueTypes =
        reader
            .readOptional(QStringLiteral("requiredValueTypes"),
                          [](const QJsonValue& member) { return mapFromJson(member, valueTypesFromJson); })
            .value_or(std::map<QString, QList<RuleValueType>>{});
    definition.defaultValue =
        reader.readOptional(QStringLiteral("defaultValue"),
                            [](const QJsonValue& member) { return RuleComponentValue::fromJson(member); });
    return definition;
}

QJsonValue permissionsToJson(const QList<RuleSystemPermissionRequirement>& permissions) {
    QJsonArray array;
    for (const RuleSystemPermissionRequirement permission : permissions) {
        array.append(rawValue(permission));
    }
    return array;
}

QList<RuleSystemPermissionRequirement> permissionsFromJson(const QJsonValue& json) {
    const QJsonArray array = arrayFromJson(json);
    QList<RuleSystemPermissionRequirement> permissions;
    for (qsizetype i = 0; i < array.size(); ++i) {
        permissions.append(readAtIndex(
            i, [&] { return storedEnumReader(ruleSystemPermissionRequirementFromRawValue)(array.at(i)); }));
    }
    return permissions;
}

QJsonObject RuleVariableDefinition::toJson() const {
    QJsonObject object{
        {QStringLiteral("key"), key},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("conditionSubject"), conditionSubject},
        {QStringLiteral("inlineSummary"), inlineSummary},
        {QStringLiteral("valueType"), mivo::toJson(valueType)},
        {QStringLiteral("schema"), schema.toJson()},
        {QStringLiteral("isRequired"), isRequired},
        {QStringLiteral("requiredPermissions"), permissionsToJson(requiredPermissions)},
        {QStringLiteral("usage"), rawValue(usage)},
    };
    insertOptional(object, QStringLiteral("conditionOperandTitle"), conditionOperandTitle);
    insertOptional(object, QStringLiteral("categoryTitle"), categoryTitle);
    return object;
}

RuleVariableDefinition RuleVariableDefinition::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleVariableDefinition definition;
    definition.key = reader.read(QStringLiteral("key"), stringFromJson);
    definition.title = reader.read(QStringLiteral("title"), stringFromJson);
    definition.description =
        reader.readOptional(QStringLiteral("description"), stringFromJson).value_or(QString());
    definition.conditionSubject =
        reader.readOptional(QStringLiteral("conditionSubject"), stringFromJson).value_or(QString());
    definition.conditionOperandTitle =
        reader.readOptional(QStringLiteral("conditionOperandTitle"), stringFromJson);
    definition.inlineSummary = reader.read(QStringLiteral("inlineSummary"), stringFromJson);
    definition.valueType = reader.read(QStringLiteral("valueType"), ruleValueTypeFromJson);
    definition.schema = reader.readOptional(QStringLiteral("schema"), RuleValueSchema::fromJson)
                            .value_or(RuleValueSchema(definition.valueType));
    definition.isRequired = reader.read(QStringLiteral("isRequired"), boolFromJson);
    definition.categoryTitle = reader.readOptional(QStringLiteral("categoryTitle"), stringFromJson);
    definition.requiredPermissions =
        reader.readOptional(QStringLiteral("requiredPermissions"), permissionsFromJson)
            .value_or(QList<RuleSystemPermissionRequirement>{});
    definition.usage = reader.readOptional(QStringLiteral("usage"), ruleVariableUsageFromJson)
                           .value_or(RuleVariableUsage::reusableValue);
    return definition;
}

const RuleParameterDefinition* RuleComponentDefinition::parameter(const QString& id) const {
    const auto found =
        std::find_if(parameters.cbegin(), parameters.cend(),
                     [&](const RuleParameterDefinition& candidate) { return candidate.id == id; });
    return found == parameters.cend() ? nullptr : &*found;
}

QJsonObject RuleComponentDefinition::toJson() const {
    QJsonArray parameterArray;
    for (const RuleParameterDefinition& parameter : parameters) {
        parameterArray.append(parameter.toJson());
    }
    QJsonObject object{
        {QStringLiteral("key"), key.toJson()},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("category"), category.toJson()},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("keywords"), stringsToJson(keywords)},
        {QStringLiteral("parameters"), parameterArray},
        {QStringLiteral("defaultConfiguration"), defaultConfiguration.toJson()},
        {QStringLiteral("requiredPermissions"), permissionsToJson(requiredPermissions)},
        {QStringLiteral("availability"), rawValue(availability)},
    };
    insertOptional(object, QStringLiteral("pickerGroup"), pickerGroup);
    insertOptional(object, QStringLiteral("pickerGroupBundleIdentifier"), pickerGroupBundleIdentifier);
    insertOptional(object, QStringLiteral("pickerGroupSortOrder"), pickerGroupSortOrder);
    insertOptional(object, QStringLiteral("inlineSummary"), inlineSummary);
    insertOptional(object, QStringLiteral("sortOrder"), sortOrder);
    return object;
}

RuleComponentDefinition RuleComponentDefinition::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleComponentDefinition definition;
    definition.key = reader.read(QStringLiteral("key"),
                                 [](const QJsonValue& member) { return RuleComponentKey::fromJson(member); });
    definition.kind = reader.read(QStringLiteral("kind"), ruleComponentKindFromJson);
    definition.category = reader.read(QStringLiteral("category"), RuleComponentCategory::fromJson);
    definition.pickerGroup = reader.readOptional(QStringLiteral("pickerGroup"), stringFromJson);
    definition.pickerGroupBundleIdentifier =
        reader.readOptional(QStringLiteral("pickerGroupBundleIdentifier"), stringFromJson);
    definition.pickerGroupSortOrder =
        reader.readOptional(QStringLiteral("pickerGroupSortOrder"), integerFromJson);
    definition.title = reader.read(QStringLiteral("title"), stringFromJson);
    definition.description = reader.read(QStringLiteral("description"), stringFromJson);
    definition.inlineSummary = reader.readOptional(QStringLiteral("inlineSummary"), stringFromJson);
    definition.keywords =
        reader.readOptional(QStringLiteral("keywords"), stringsFromJson).value_or(QStringList{});
    definition.parameters =
        reader
            .readOptional(QStringLiteral("parameters"),
                          [](const QJsonValue& member) {
                              const QJsonArray array = arrayFromJson(member);
                              QList<RuleParameterDefinition> parameters;
                              for (qsizetype i = 0; i < array.size(); ++i) {
                                  parameters.append(readAtIndex(
                                      i, [&] { return RuleParameterDefinition::fromJson(array.at(i)); }));
                              }
                              return parameters;
                          })
            .value_or(QList<RuleParameterDefinition>{});
    definition.defaultConfiguration =
        reader
            .readOptional(
                QStringLiteral("defaultConfiguration"),
                [](const QJsonValue& member) { return RuleComponentConfiguration::fromJson(member); })
            .value_or(RuleComponentConfiguration{});
    definition.requiredPermissions =
        reader.readOptional(QStringLiteral("requiredPermissions"), permissionsFromJson)
            .value_or(QList<RuleSystemPermissionRequirement>{});
    definition.availability =
        reader.readOptional(QStringLiteral("availability"), ruleComponentAvailabilityFromJson)
            .value_or(RuleComponentAvailability::available);
    definition.sortOrder = reader.readOptional(QStringLiteral("sortOrder"), integerFromJson);
    return definition;
}

} // namespace mivo
