#include "model/presentation/rule_available_variable.h"

#include "model/catalog/common_variable_definitions.h"
#include "model/configurations/rule_value_editor_kind.h"
#include "model/document/rule_component_key.h"
#include "model/presentation/condition_phrases.h"
#include "shared/localization.h"
#include "shared/localization_stamp.h"
#include "shared/stamped_cache.h"

#include <map>

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

QString variableText(const QString& key, const QString& suffix, const QString& englishDefault) {
    return localizedAppString(u"variable."_s + key + suffix, englishDefault);
}

} // namespace

QString localizedConditionSubject(const RuleVariableDefinition& definition) {
    const QString english = definition.conditionSubject.isEmpty()
                                ? conditionSubjectFromTitle(definition.title.trimmed())
                                : definition.conditionSubject;
    return variableText(definition.key, u".subject"_s, english);
}

RuleAvailableVariable RuleAvailableVariable::fromDefinition(const RuleVariableDefinition& definition,
                                                            RuleVariableReference::Source source,
                                                            const std::optional<Producer>& producer) {
    using Source = RuleVariableReference::Source;
    const QString& storedKey = definition.key;
    const QString currentKey = RuleComponentKey::currentKey(storedKey);
    const bool isCommon = source == Source::common;

    RuleAvailableVariable variable;
    variable.reference.source = source;
    if (!isCommon && producer) {
        variable.reference.producerNodeID = producer->nodeID;
        variable.reference.producerInstanceID = producer->instanceID;
    }
    variable.reference.key = currentKey;
    variable.title =
        variableText(currentKey, u".title"_s, variableText(storedKey, u".title"_s, definition.title));

    const QString subject = localizedConditionSubject(definition);
    variable.conditionSubject = variableText(currentKey, u".subject"_s, subject);

    if (definition.conditionOperandTitle) {
        variable.conditionOperandTitle =
            variableText(storedKey, u".operand"_s, *definition.conditionOperandTitle);
    } else {
        variable.conditionOperandTitle = strippingCurrentPrefix(variable.title, definition.schema);
    }

    const QString summary = variableText(storedKey, u".summary"_s, definition.inlineSummary);
    variable.inlineSummary =
        placeholdersMatch(summary, definition.inlineSummary) ? summary : definition.inlineSummary;

    const QString producerTitle = isCommon ? u"Common"_s : (producer ? producer->title : QString());
    if (isCommon) {
        variable.description =
            variableText(currentKey, u".description"_s,
                         variableText(storedKey, u".description"_s, definition.description));
    } else {
        const QString sourcePhrase = localizedVariableSource(source == Source::trigger, producerTitle);
        variable.description =
            variableText(currentKey, u".description"_s, subject + u' ' + sourcePhrase + u'.');
    }

    variable.schema = definition.schema;
    variable.producerTitle = producerTitle;
    variable.categoryTitle = definition.categoryTitle;
    variable.isRequired = definition.isRequired;
    variable.requiredPermissions = definition.requiredPermissions;
    variable.usage = definition.usage;
    return variable;
}

QList<RuleAvailableVariable> commonAvailableVariables() {
    // Every condition check and every scope asks for the whole list, and building it looks up
    // some two hundred texts. They depend only on the language and the string tables, so the
    // list is built once for each, on each thread that asks: the rules' checks run on several
    // threads at once, and one list shared by all of them had each copy count one counter up
    // and down from every thread, behind one lock.
    thread_local StampedCache<quint64, std::map<AppLanguage, QList<RuleAvailableVariable>>> cache;
    const LocalizationStamp stamp = localizationStamp();
    auto& lists = cache.under(stamp.generation);
    if (const auto it = lists.find(stamp.language); it != lists.end()) {
        return it->second;
    }
    QList<RuleAvailableVariable> variables;
    const auto& definitions = commonVariableDefinitions();
    variables.reserve(definitions.size());
    for (const RuleVariableDefinition& definition : definitions) {
        variables.append(
            RuleAvailableVariable::fromDefinition(definition, RuleVariableReference::Source::common));
    }
    // Texts looked up while the language or the tables changed belong to neither.
    if (localizationStamp() == stamp) {
        lists.insert_or_assign(stamp.language, variables);
    }
    return variables;
}

QStringList distinctVariableTitles(const QList<RuleAvailableVariable>& variables) {
    QHash<QString, int> uses;
    for (const RuleAvailableVariable& variable : variables) {
        ++uses[variable.title];
    }
    QStringList titles;
    titles.reserve(variables.size());
    for (const RuleAvailableVariable& variable : variables) {
        titles.append(uses.value(variable.title) < 2
                          ? variable.title
                          : localizedAppStringWithArguments(
                                QStringLiteral("variable.typed-title"), QStringLiteral("{title} ({type})"),
                                {{QStringLiteral("title"), variable.title},
                                 {QStringLiteral("type"), localizedTitle(editorKind(variable.schema))}}));
    }
    return titles;
}

} // namespace mivo
