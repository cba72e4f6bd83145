#include "model/document/rule_component_instance.h"

#include "model/json/json_coding.h"

namespace mivo {

QJsonObject RuleComponentConfiguration::toJson() const {
    QJsonObject entries;
    for (const auto& [id, value] : values) {
        entries.insert(id, value.toJson());
    }
    return QJsonObject{{QStringLiteral("values"), entries}};
}

namespace {

template <typename Json> RuleComponentConfiguration decodeConfiguration(const Json& json) {
    const BasicJsonObjectReader<Json> reader(json);
    RuleComponentConfiguration configuration;
    configuration.values = reader.read(QStringLiteral("values"), [](const auto& member) {
        const auto object = objectFromJson(member);
        RuleComponentValue::Dictionary::Entries values;
        values.reserve(object.size());
        forEachMember(object, [&](const QString& key, const auto& value) {
            values.emplace_back(key, readAtKey(key, [&] { return RuleComponentValue::fromJson(value); }));
        });
        // The members come once each and in key order: the dictionary only checks that.
        return RuleComponentValue::Dictionary(std::move(values));
    });
    return configuration;
}

} // namespace

RuleComponentConfiguration RuleComponentConfiguration::fromJson(const QJsonValue& json) {
    return decodeConfiguration(json);
}

RuleComponentConfiguration RuleComponentConfiguration::fromJson(const JsonRef& json) {
    return decodeConfiguration(json);
}

QJsonObject RuleComponentInstance::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("key"), key.toJson()},
        {QStringLiteral("configuration"), configuration.toJson()},
    };
}

namespace {

template <typename Json>
RuleComponentInstance decodeInstance(const Json& json, const RuleInstanceCompletion& complete) {
    const BasicJsonObjectReader<Json> reader(json);
    RuleComponentInstance instance;
    instance.id = reader.read(QStringLiteral("id"), uuidFromJson);
    instance.key = reader.read(QStringLiteral("key"),
                               [](const auto& member) { return RuleComponentKey::fromJson(member); });
    instance.configuration = reader.read(QStringLiteral("configuration"), [](const auto& member) {
        return RuleComponentConfiguration::fromJson(member);
    });
    if (complete) {
        complete(instance);
    }
    return instance;
}

} // namespace

RuleComponentInstance RuleComponentInstance::fromJson(const QJsonValue& json,
                                                      const RuleInstanceCompletion& complete) {
    return decodeInstance(json, complete);
}

RuleComponentInstance RuleComponentInstance::fromJson(const JsonRef& json,
                                                      const RuleInstanceCompletion& complete) {
    return decodeInstance(json, complete);
}

} // namespace mivo
