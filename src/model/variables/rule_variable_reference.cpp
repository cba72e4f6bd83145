#include "model/variables/rule_variable_reference.h"

#include "model/document/rule_component_key.h"
#include "model/json/json_coding.h"
#include "platform/uuid_key.h"

namespace mivo {

QString variableSourceRawValue(RuleVariableReference::Source source) {
    switch (source) {
    case RuleVariableReference::Source::common:
        return QStringLiteral("common");
    case RuleVariableReference::Source::trigger:
        return QStringLiteral("trigger");
    case RuleVariableReference::Source::action:
        return QStringLiteral("action");
    }
    return QStringLiteral("common");
}

std::optional<RuleVariableReference::Source> variableSourceFromRawValue(const QString& raw) {
    using Source = RuleVariableReference::Source;
    for (Source source : {Source::common, Source::trigger, Source::action}) {
        if (raw == variableSourceRawValue(source)) {
            return source;
        }
    }
    return std::nullopt;
}

std::optional<QString> trimmedString(const RuleComponentValue& value) {
    const QString* text = value.asString();
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<QUuid> referenceIdFromText(const QString& text) { return uuidFromText(text.trimmed()); }

namespace {
std::optional<QUuid> dictionaryId(const RuleComponentValue::Dictionary& entries, const QString& name) {
    auto it = entries.find(name);
    if (it == entries.end()) {
        return std::nullopt;
    }
    const auto text = trimmedString(it->second);
    return text ? referenceIdFromText(*text) : std::nullopt;
}
} // namespace

std::optional<RuleVariableReference>
RuleVariableReference::fromComponentValue(const RuleComponentValue& value) {
    const auto* entries = value.asDictionary();
    if (!entries) {
        return std::nullopt;
    }
    auto text = [&](const QString& name) -> std::optional<QString> {
        auto it = entries->find(name);
        return it == entries->end() ? std::nullopt : trimmedString(it->second);
    };
    const auto sourceText = text(QStringLiteral("variableSource"));
    if (!sourceText) {
        return std::nullopt;
    }
    const auto source = variableSourceFromRawValue(*sourceText);
    const auto key = text(QStringLiteral("variableKey"));
    if (!source || !key) {
        return std::nullopt;
    }
    RuleVariableReference reference;
    reference.source = *source;
    reference.producerNodeID = dictionaryId(*entries, QStringLiteral("producerNodeID"));
    reference.producerInstanceID = dictionaryId(*entries, QStringLiteral("producerInstanceID"));
    if (*source != Source::common && (!reference.producerNodeID || !reference.producerInstanceID)) {
        return std::nullopt;
    }
    reference.key = RuleComponentKey::currentKey(*key);
    return reference;
}

RuleComponentValue
RuleVariableReference::componentValue(const std::optional<RuleVariableReference>& reference) {
    RuleComponentValue::Dictionary entries;
    if (reference) {
        entries.emplace(QStringLiteral("variableSource"),
                        RuleComponentValue::string(variableSourceRawValue(reference->source)));
        entries.emplace(QStringLiteral("variableKey"), RuleComponentValue::string(reference->key));
        if (reference->producerNodeID) {
            entries.emplace(QStringLiteral("producerNodeID"),
                            RuleComponentValue::string(uuidText(*reference->producerNodeID)));
        }
        if (reference->producerInstanceID) {
            entries.emplace(QStringLiteral("producerInstanceID"),
                            RuleComponentValue::string(uuidText(*reference->producerInstanceID)));
        }
    }
    return RuleComponentValue::dictionary(std::move(entries));
}

QJsonObject RuleVariableReference::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("source"), variableSourceRawValue(source));
    if (producerNodeID) {
        object.insert(QStringLiteral("producerNodeID"), uuidText(*producerNodeID));
    }
    if (producerInstanceID) {
        object.insert(QStringLiteral("producerInstanceID"), uuidText(*producerInstanceID));
    }
    object.insert(QStringLiteral("key"), key);
    return object;
}

RuleVariableReference RuleVariableReference::fromJson(const QJsonValue& json) {
    const JsonObjectReader reader(json);
    RuleVariableReference reference;
    reference.source = reader.read(QStringLiteral("source"), [](const QJsonValue& v) {
        const auto source = variableSourceFromRawValue(stringFromJson(v));
        if (!source) {
            throw RuleDecodingError(QString(), QStringLiteral("expected one of common, trigger, action"));
        }
        return *source;
    });
    reference.producerNodeID = reader.readOptional(QStringLiteral("producerNodeID"), uuidFromJson);
    reference.producerInstanceID = reader.readOptional(QStringLiteral("producerInstanceID"), uuidFromJson);
    reference.key = RuleComponentKey::currentKey(reader.read(QStringLiteral("key"), stringFromJson));
    return reference;
}

size_t qHash(const RuleVariableReference& reference, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, variableSourceRawValue(reference.source));
    for (const auto& id : {reference.producerNodeID, reference.producerInstanceID}) {
        seed = combine(seed, id.has_value());
        if (id) {
            seed = combine(seed, UuidKey(*id));
        }
    }
    return combine(seed, reference.key);
}

} // namespace mivo
