#include "ui/value_editing/rule_component_parameter_bindings.h"

namespace mivo {

namespace {

/// Reads the instance, stores `value` under `id` (removes the entry for `null`) and writes the
/// instance back once.
void storeEntry(const RuleInstanceBinding& instance, const QString& id,
                const std::optional<RuleComponentValue>& value) {
    RuleComponentInstance updated = instance.get();
    if (value && !value->isNull()) {
        updated.configuration.values[id] = *value;
    } else {
        updated.configuration.values.erase(id);
    }
    instance.set(updated);
}

const RuleComponentValue* storedEntry(const RuleComponentInstance& instance, const QString& id) {
    const auto& values = instance.configuration.values;
    const auto entry = values.find(id);
    return entry == values.end() ? nullptr : &entry->second;
}

std::optional<RuleApplicationReference> specifiedApplication(const RuleComponentValue& value) {
    const RuleApplicationReference* reference = value.asApplication();
    if (reference && reference->isSpecified()) {
        return *reference;
    }
    return std::nullopt;
}

} // namespace

RuleValueBinding RuleComponentParameterBindings::binding(const RuleParameterDefinition& parameter) const {
    return {[instance = instance, id = parameter.id, fallback = parameter.defaultValue] {
                const RuleComponentInstance current = instance.get();
                if (const RuleComponentValue* entry = storedEntry(current, id)) {
                    return *entry;
                }
                return fallback.value_or(RuleComponentValue::null());
            },
            [instance = instance, id = parameter.id](const RuleComponentValue& value) {
                storeEntry(instance, id, value);
            }};
}

ValueBinding<QString> RuleComponentParameterBindings::stringBinding(const RuleParameterDefinition& parameter,
                                                                    bool keepsEmptyValue) const {
    return {[instance = instance, id = parameter.id, fallback = parameter.defaultValue] {
                const RuleComponentInstance current = instance.get();
                if (const RuleComponentValue* entry = storedEntry(current, id); entry && entry->asString()) {
                    return *entry->asString();
                }
                if (fallback && fallback->asString()) {
                    return *fallback->asString();
                }
                return QString();
            },
            [instance = instance, id = parameter.id, keepsEmptyValue](const QString& text) {
                if (text.trimmed().isEmpty() && !keepsEmptyValue) {
                    storeEntry(instance, id, std::nullopt);
                } else {
                    storeEntry(instance, id, RuleComponentValue::string(text));
                }
            }};
}

ValueBinding<std::optional<RuleApplicationReference>>
RuleComponentParameterBindings::applicationBinding(const RuleParameterDefinition& parameter) const {
    return {
        [instance = instance, id = parameter.id]() -> std::optional<RuleApplicationReference> {
            const RuleComponentInstance current = instance.get();
            const RuleComponentValue* entry = storedEntry(current, id);
            return entry ? specifiedApplication(*entry) : std::nullopt;
        },
        [instance = instance, id = parameter.id](const std::optional<RuleApplicationReference>& reference) {
            storeEntry(instance, id,
                       reference ? std::optional(RuleComponentValue::application(*reference)) : std::nullopt);
        }};
}

ValueBinding<std::optional<RuleHotkey>>
RuleComponentParameterBindings::hotkeyBinding(const RuleParameterDefinition& parameter) const {
    return {[instance = instance, id = parameter.id]() -> std::optional<RuleHotkey> {
                const RuleComponentInstance current = instance.get();
                const RuleComponentValue* entry = storedEntry(current, id);
                return entry && entry->asString() ? RuleHotkey::fromText(*entry->asString(), true)
                                                  : std::nullopt;
            },
            [instance = instance, id = parameter.id](const std::optional<RuleHotkey>& hotkey) {
                storeEntry(instance, id,
                           hotkey ? std::optional(RuleComponentValue::string(hotkey->textValue()))
                                  : std::nullopt);
            }};
}

RuleValueBinding
RuleComponentEditorPresentationContext::binding(const RuleParameterDefinition& parameter) const {
    return valueBinding ? valueBinding(parameter) : parameterBindings().binding(parameter);
}

ValueBinding<QString>
RuleComponentEditorPresentationContext::stringBinding(const RuleParameterDefinition& parameter,
                                                      bool keepsEmptyValue) const {
    return valueBinding ? stringValue(valueBinding(parameter))
                        : parameterBindings().stringBinding(parameter, keepsEmptyValue);
}

ValueBinding<std::optional<RuleHotkey>>
RuleComponentEditorPresentationContext::hotkeyBinding(const RuleParameterDefinition& parameter) const {
    return valueBinding ? hotkeyValue(valueBinding(parameter)) : parameterBindings().hotkeyBinding(parameter);
}

ValueBinding<std::optional<RuleApplicationReference>>
RuleComponentEditorPresentationContext::applicationBinding(const RuleParameterDefinition& parameter) const {
    if (!valueBinding) {
        return parameterBindings().applicationBinding(parameter);
    }
    return projected<std::optional<RuleApplicationReference>>(
        valueBinding(parameter),
        [](const RuleComponentValue& stored) { return specifiedApplication(stored); },
        [](const RuleComponentValue&, const std::optional<RuleApplicationReference>& reference) {
            return reference ? RuleComponentValue::application(*reference) : RuleComponentValue::null();
        });
}

} // namespace mivo
