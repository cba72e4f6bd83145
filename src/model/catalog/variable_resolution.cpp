#include "model/catalog/variable_resolution.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/action_output_variables.h"
#include "model/catalog/common_variable_definitions.h"
#include "shared/localization.h"

#include <QHash>

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

std::optional<RuleNodeKind> producerNodeKind(RuleVariableReference::Source source) {
    switch (source) {
    case RuleVariableReference::Source::common:
        return RuleNodeKind::condition;
    case RuleVariableReference::Source::trigger:
        return RuleNodeKind::trigger;
    case RuleVariableReference::Source::action:
        return RuleNodeKind::action;
    }
    return std::nullopt;
}

std::optional<RuleVariableDefinition> indexedDefinition(const QString& key) {
    const auto& index = allVariableDefinitionsByKey();
    const auto found = index.find(key);
    return found == index.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

std::optional<RuleComponentInstance> producerInstance(const RuleVariableReference& reference,
                                                      const RuleNode* root) {
    if (!root || !reference.producerNodeID || !reference.producerInstanceID) {
        return std::nullopt;
    }
    const RuleNode* node = root->findNode(*reference.producerNodeID);
    if (!node || producerNodeKind(reference.source) != node->kind) {
        return std::nullopt;
    }
    for (const RuleComponentInstance& instance : node->instances) {
        if (instance.id == *reference.producerInstanceID) {
            return instance;
        }
    }
    return std::nullopt;
}

std::optional<RuleVariableDefinition> resolveDefinition(const RuleVariableReference& reference,
                                                        const RuleNode* root) {
    if (reference.source == RuleVariableReference::Source::common) {
        return commonVariableDefinition(reference.key) ? indexedDefinition(reference.key) : std::nullopt;
    }
    const std::optional<RuleComponentInstance> instance = producerInstance(reference, root);
    if (!instance) {
        return std::nullopt;
    }
    for (const RuleVariableDefinition& output : outputVariableDefinitions(*instance, reference.source)) {
        if (output.key != reference.key) {
            continue;
        }
        // A custom variable exists only per instance and is in no index.
        if (instance->key.rawValue() == ActionKeys::variableSetCustom) {
            return output;
        }
        return indexedDefinition(reference.key);
    }
    return std::nullopt;
}

QString localizedVariableTitle(const RuleVariableReference& reference) {
    const auto& index = allVariableDefinitionsByKey();
    const auto found = index.find(reference.key);
    if (found == index.end()) {
        return reference.key;
    }
    return localizedAppString(u"variable."_s + reference.key + u".title"_s, found->second.title);
}

QStringList numberRepeatedTitles(const QStringList& titles, const RuleTitleNumbering& format) {
    QHash<QString, int> counts;
    for (const QString& title : titles) {
        ++counts[title];
    }
    QHash<QString, int> seen;
    QStringList result;
    result.reserve(titles.size());
    for (const QString& title : titles) {
        result.append(counts.value(title) > 1 ? format(++seen[title], title) : title);
    }
    return result;
}

QString triggerContextTitle(int number, const QString& title) {
    return localizedAppStringWithArguments(u"variable.trigger-context"_s, u"Trigger #{number} - {title}"_s,
                                           {{u"number"_s, QString::number(number)}, {u"title"_s, title}});
}

QString actionContextTitle(int number, const QString& title) {
    return localizedAppStringWithArguments(u"variable.action-context"_s, u"{title} #{number}"_s,
                                           {{u"number"_s, QString::number(number)}, {u"title"_s, title}});
}

QStringList numberRepeatedTriggerTitles(const QStringList& titles) {
    return numberRepeatedTitles(titles, triggerContextTitle);
}

QStringList numberRepeatedActionTitles(const QStringList& titles) {
    return numberRepeatedTitles(titles, actionContextTitle);
}

} // namespace mivo
