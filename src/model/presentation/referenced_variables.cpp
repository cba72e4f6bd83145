#include "model/presentation/referenced_variables.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/trigger_keys.h"
#include "model/conditions/rule_content_payload.h"
#include "model/configurations/rule_capture_target.h"
#include "model/configurations/rule_file_resource_configuration.h"
#include "model/configurations/rule_hotkey.h"
#include "model/configurations/rule_image_source_configuration.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "model/configurations/rule_point_target.h"
#include "model/configurations/rule_sourced_value.h"
#include "model/configurations/rule_text_composition.h"
#include "model/configurations/rule_window_target.h"
#include "model/presentation/rule_variable_scope.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

using Display = RuleValueDisplay;
using Permission = RuleSystemPermissionRequirement;

/// Keeps first appearances only.
template <typename T> class OrderedSet {
public:
    void add(const T& item) {
        if (!m_items.contains(item)) {
            m_items.append(item);
        }
    }
    template <typename Range> void addAll(const Range& items) {
        for (const auto& item : items) {
            add(item);
        }
    }
    QList<T> take() { return std::move(m_items); }

private:
    QList<T> m_items;
};

void addOptional(OrderedSet<RuleVariableReference>& set,
                 const std::optional<RuleVariableReference>& reference) {
    if (reference) {
        set.add(*reference);
    }
}

void addCommonVariablePermissions(OrderedSet<Permission>& permissions,
                                  const std::optional<RuleVariableReference>& reference) {
    if (!reference || reference->source != RuleVariableReference::Source::common) {
        return;
    }
    if (const RuleVariableDefinition* definition = commonVariableDefinition(reference->key)) {
        permissions.addAll(definition->requiredPermissions);
    }
}

bool isApplicationSwitcherHotkey(const RuleComponentValue* value) {
    const QString* text = value ? value->asString() : nullptr;
    const auto hotkey = text ? RuleHotkey::fromText(*text, true) : std::nullopt;
    using Modifier = RuleHotkey::Modifiers::Member;
    constexpr quint32 tabKeyCode = 48;
    return hotkey && hotkey->keyCode == tabKeyCode &&
           (hotkey->modifiers == RuleHotkey::Modifiers{Modifier::command} ||
            hotkey->modifiers == RuleHotkey::Modifiers{Modifier::command, Modifier::shift});
}

} // namespace

QList<RuleVariableReference> referencedVariables(const RuleComponentValue* value,
                                                 const RuleParameterDefinition& parameter) {
    const RuleComponentValue null;
    const RuleComponentValue& v = value ? *value : null;
    OrderedSet<RuleVariableReference> references;
    switch (parameter.schema.display) {
    case Display::openApplication: {
        const auto configuration = RuleOpenApplicationConfiguration::fromComponentValue(v);
        if (configuration.source == RuleOpenApplicationSource::variable) {
            addOptional(references, configuration.variable);
        }
        break;
    }
    case Display::fileResource: {
        const auto configuration = RuleFileResourceConfiguration::fromComponentValue(v);
        if (configuration.source == RuleFileResourceSource::variable) {
            addOptional(references, configuration.variable);
        }
        break;
    }
    case Display::windowTarget: {
        const auto target = RuleWindowTarget::fromComponentValue(v);
        if (target.source == RuleWindowTargetSource::variable) {
            addOptional(references, target.variable);
        }
        break;
    }
    case Display::captureTarget: {
        const auto target = RuleCaptureTarget::fromComponentValue(v);
        if (target.kind == RuleSpatialTargetKind::window) {
            addOptional(references, target.variable);
        }
        break;
    }
    case Display::pointTarget:
        references.addAll(RulePointTarget::fromComponentValue(v).referencedVariables());
        break;
    case Display::imageSource:
        references.addAll(RuleImageSourceConfiguration::fromComponentValue(v).variableReferences());
        break;
    case Display::textComposition:
    case Display::stringComposition:
        references.addAll(RuleTextComposition::fromComponentValue(v).variableReferences());
        break;
    case Display::showContent: {
        const RuleContentPayload content = contentPayload(value);
        const RuleComponentValue payload = content.payload.value_or(null);
        if (content.kind == RuleContentKind::image) {
            references.addAll(RuleImageSourceConfiguration::fromComponentValue(payload).variableReferences());
        } else if (content.kind == RuleContentKind::text) {
            references.addAll(RuleTextComposition::fromComponentValue(payload).variableReferences());
        }
        break;
    }
    case Display::customVariableValue:
        if (const auto* entries = v.asDictionary()) {
            if (const auto payload = entries->find(u"payload"_s); payload != entries->end()) {
                addOptional(references, sourcedVariableReference(payload->second));
                references.addAll(
                    RuleTextComposition::fromComponentValue(payload->second).variableReferences());
                references.addAll(
                    RuleImageSourceConfiguration::fromComponentValue(payload->second).variableReferences());
            }
        }
        break;
    default:
        if (parameter.schema.valueType == RuleValueType::number) {
            addOptional(references, sourcedVariableReference(v));
        }
        break;
    }
    return references.take();
}

QList<Permission> configuredPermissions(const RuleComponentDefinition& definition,
                                        const RuleValueLookup& values) {
    OrderedSet<Permission> permissions;
    permissions.addAll(definition.requiredPermissions);
    const QString& key = definition.key.rawValue();
    if (key == ActionKeys::controlWaitUntil) {
        addCommonVariablePermissions(permissions, variableReferenceFromValueLookup(values));
    } else if (key == TriggerKeys::inputHotKeyPressed) {
        if (isApplicationSwitcherHotkey(values(u"key"_s))) {
            permissions.add(Permission::accessibility);
        }
    } else if (key == ActionKeys::imageCaptureScreenOrWindow) {
        const RuleComponentValue* value = values(u"captureTarget"_s);
        const auto target = RuleCaptureTarget::fromComponentValue(value ? *value : RuleComponentValue());
        if (target.kind == RuleSpatialTargetKind::window) {
            addCommonVariablePermissions(permissions, target.variable);
        }
    }
    return permissions.take();
}

QList<Permission> configuredPermissions(const RuleComponentDefinition& definition,
                                        const RuleComponentValue::Dictionary& values) {
    return configuredPermissions(definition, valueLookup(values));
}

QList<Permission> variableRequiredPermissions(const RuleVariableScope* scope,
                                              const RuleComponentDefinition& definition,
                                              const RuleValueLookup& values) {
    OrderedSet<Permission> permissions;
    permissions.addAll(configuredPermissions(definition, values));
    if (!scope) {
        return permissions.take();
    }
    for (const RuleParameterDefinition& parameter : definition.parameters) {
        for (const RuleVariableReference& reference : referencedVariables(values(parameter.id), parameter)) {
            if (const auto variable = scope->availableVariable(reference)) {
                permissions.addAll(variable->requiredPermissions);
            }
        }
    }
    return permissions.take();
}

QList<Permission> variableRequiredPermissions(const RuleVariableScope* scope,
                                              const RuleComponentDefinition& definition,
                                              const RuleComponentValue::Dictionary& values) {
    return variableRequiredPermissions(scope, definition, valueLookup(values));
}

} // namespace mivo
