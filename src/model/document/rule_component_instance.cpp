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

RuleComponentConfiguration RuleComponentConfiguration::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleComponentConfiguration configuration;
    configuration.values = reader.read(QStringLiteral("values"), [](const QJsonValue& member) {
        const QJsonObject object = objectFromJson(member);
        RuleComponentValue::Dictionary values;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            values.emplace(it.key(),
                           readAtKey(it.key(), [&] { return RuleComponentValue::fromJson(it.value()); }));
        }
        return values;
    });
    return configuration;
}

QJsonObject RuleComponentInstance::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("key"), key.toJson()},
        {QStringLiteral("configuration"), configuration.toJson()},
    };
}

RuleComponentInstance RuleComponentInstance::fromJson(const QJsonValue& json,
                                                      const RuleInstanceCompletion& complete) {
    const JsonObjectReader reader(json);
    RuleComponentInstance instance;
    instance.id = reader.read(QStringLiteral("id"), uuidFromJson);
    instance.key = reader.read(QStringLiteral("key"), RuleComponentKey::fromJson);
    instance.configuration =
        reader.read(QStringLiteral("configuration"), RuleComponentConfiguration::fromJson);
    if (complete) {
        complete(instance);
    }
    return instance;
}

} // namespace mivo
