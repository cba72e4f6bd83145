#include "model/catalog/rule_copy.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/action_output_variables.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/json/json_coding.h"
#include "model/variables/rule_variable_reference.h"
#include "platform/uuid_key.h"

#include <QHash>

namespace mivo {

namespace {

const QString kSetCustomVariableKey = ActionKeys::variableSetCustom;

struct CopyMaps {
    UuidHash<QUuid> nodes;
    UuidHash<QUuid> instances;
    QHash<QString, QString> customVariableKeys;
};

void collectIds(const RuleNode& node, CopyMaps& maps, QList<QUuid>& customProducers) {
    // A repeated id maps to the id drawn last, so every occurrence points at one new id.
    maps.nodes.insert(node.id, QUuid::createUuid());
    for (const RuleComponentInstance& instance : node.instances) {
        maps.instances.insert(instance.id, QUuid::createUuid());
        if (instance.key.rawValue() == kSetCustomVariableKey) {
            customProducers.append(instance.id);
        }
    }
    for (const RuleNode& child : node.children) {
        collectIds(child, maps, customProducers);
    }
}

/// A stored producer id read the way the reference reader reads it, so that whatever the
/// reader would resolve to a node of the source tree is moved to the copy's node.
std::optional<RuleComponentValue> remappedId(const RuleComponentValue& value, const UuidHash<QUuid>& map) {
    const QString* text = value.asString();
    if (!text) {
        return std::nullopt;
    }
    const auto id = referenceIdFromText(*text);
    if (!id) {
        return std::nullopt;
    }
    const auto it = map.constFind(*id);
    if (it == map.constEnd()) {
        return std::nullopt;
    }
    return RuleComponentValue::string(uuidText(*it));
}

RuleComponentValue rewrittenValue(const RuleComponentValue& value, const QString* entryKey,
                                  const CopyMaps& maps);

RuleComponentValue rewrittenItem(const RuleComponentValue& item, const CopyMaps& maps) {
    // Plain strings in lists are user data, never references: only containers are looked into.
    if (item.asDictionary() || item.asArray()) {
        return rewrittenValue(item, nullptr, maps);
    }
    return item;
}

RuleComponentValue rewrittenValue(const RuleComponentValue& value, const QString* entryKey,
                                  const CopyMaps& maps) {
    if (const QString* text = value.asString()) {
        if (!entryKey) {
            return value;
        }
        if (*entryKey == u"producerNodeID") {
            if (auto id = remappedId(value, maps.nodes)) {
                return *id;
            }
        } else if (*entryKey == u"producerInstanceID") {
            if (auto id = remappedId(value, maps.instances)) {
                return *id;
            }
        } else if (*entryKey == u"variableKey") {
            // The reference reader trims keys; a key it would read as one of the tree's
            // Custom Variables must follow the copy, or the copy would test the source's.
            const auto it = maps.customVariableKeys.constFind(text->trimmed());
            if (it != maps.customVariableKeys.constEnd()) {
                return RuleComponentValue::string(*it);
            }
        }
        return value;
    }
    if (const auto* entries = value.asDictionary()) {
        RuleComponentValue::Dictionary rewritten;
        for (const auto& [key, entry] : *entries) {
            rewritten.emplace(key, rewrittenValue(entry, &key, maps));
        }
        return RuleComponentValue::dictionary(std::move(rewritten));
    }
    if (const auto* items = value.asArray()) {
        RuleComponentValue::Array rewritten;
        rewritten.reserve(items->size());
        for (const RuleComponentValue& item : *items) {
            rewritten.push_back(rewrittenItem(item, maps));
        }
        return RuleComponentValue::array(std::move(rewritten));
    }
    return value;
}

RuleComponentInstance rewrittenInstance(const RuleComponentInstance& instance, const CopyMaps& maps,
                                        const RuleComponentCatalog& catalog) {
    RuleComponentInstance copy;
    copy.id = maps.instances.value(instance.id);
    const auto key = maps.customVariableKeys.constFind(instance.key.rawValue());
    copy.key = key == maps.customVariableKeys.constEnd() ? instance.key : RuleComponentKey(*key);
    for (const auto& [parameterID, value] : instance.configuration.values) {
        copy.configuration.values.emplace(parameterID, rewrittenValue(value, &parameterID, maps));
    }
    if (const RuleComponentDefinition* definition = catalog.definition(copy.key)) {
        copy.configuration.values =
            catalog.applyingDefaultValues(*definition, std::move(copy.configuration.values), true);
    }
    return copy;
}

RuleNode rewrittenNode(const RuleNode& node, const CopyMaps& maps, const RuleComponentCatalog& catalog) {
    RuleNode copy;
    copy.id = maps.nodes.value(node.id);
    copy.kind = node.kind;
    copy.title = node.title;
    copy.conditionMatchMode = node.conditionMatchMode;
    copy.instances.reserve(node.instances.size());
    for (const RuleComponentInstance& instance : node.instances) {
        copy.instances.push_back(rewrittenInstance(instance, maps, catalog));
    }
    copy.children.reserve(node.children.size());
    for (const RuleNode& child : node.children) {
        copy.children.push_back(rewrittenNode(child, maps, catalog));
    }
    return copy;
}

} // namespace

AutomationRule duplicateRule(const AutomationRule& source, const QString& title, bool isEnabled,
                             const RuleComponentCatalog& catalog, const Clock& clock) {
    CopyMaps maps;
    QList<QUuid> customProducers;
    collectIds(source.ruleData, maps, customProducers);
    for (const QUuid& producer : customProducers) {
        maps.customVariableKeys.insert(customVariableKey(producer),
                                       customVariableKey(maps.instances.value(producer)));
    }

    AutomationRule copy;
    copy.id = QUuid::createUuid();
    copy.title = title;
    copy.isEnabled = isEnabled;
    copy.startBehavior = source.startBehavior;
    copy.notificationBehavior = source.notificationBehavior;
    copy.ruleData = rewrittenNode(source.ruleData, maps, catalog);
    copy.metadata.createdAt = ruleTimestamp(clock);
    copy.metadata.updatedAt = ruleTimestamp(clock);
    return copy;
}

} // namespace mivo
