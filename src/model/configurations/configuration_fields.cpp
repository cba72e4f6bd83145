#include "model/configurations/configuration_fields.h"

namespace mivo::detail {

const RuleComponentValue* entry(const Dictionary& dictionary, const QString& key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

std::optional<QString> rawText(const Dictionary& dictionary, const QString& key) {
    const RuleComponentValue* value = entry(dictionary, key);
    const QString* text = value ? value->asString() : nullptr;
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<QString> trimmedText(const Dictionary& dictionary, const QString& key) {
    const RuleComponentValue* value = entry(dictionary, key);
    return value ? trimmedString(*value) : std::nullopt;
}

std::optional<double> numberEntry(const Dictionary& dictionary, const QString& key) {
    const RuleComponentValue* value = entry(dictionary, key);
    if (!value) {
        return std::nullopt;
    }
    if (const double* number = value->asNumber()) {
        return *number;
    }
    if (const qint64* integer = value->asInteger()) {
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

std::optional<RuleApplicationReference> applicationEntry(const Dictionary& dictionary, const QString& key) {
    const RuleComponentValue* value = entry(dictionary, key);
    const RuleApplicationReference* application = value ? value->asApplication() : nullptr;
    return application ? std::optional(*application) : std::nullopt;
}

void insertReference(Dictionary& dictionary, const std::optional<RuleVariableReference>& reference) {
    if (!reference) {
        return;
    }
    const RuleComponentValue flat = RuleVariableReference::componentValue(reference);
    for (const auto& [key, value] : *flat.asDictionary()) {
        dictionary.insert_or_assign(key, value);
    }
}

bool referenceIsComplete(const RuleVariableReference& reference) {
    if (reference.key.trimmed().isEmpty()) {
        return false;
    }
    return reference.source == RuleVariableReference::Source::common ||
           (reference.producerNodeID && reference.producerInstanceID);
}

} // namespace mivo::detail
