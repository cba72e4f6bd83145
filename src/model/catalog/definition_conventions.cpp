#include "model/catalog/definition_conventions.h"

#include <array>
#include <limits>

namespace mivo {

qint64 categorySortRank(const RuleComponentDefinition& definition) {
    static const std::array triggerCategories{
        RuleCategories::input(),    RuleCategories::applicationAndWindow(),
        RuleCategories::schedule(), RuleCategories::system(),
        RuleCategories::script(),
    };
    static const std::array actionCategories{
        RuleCategories::applications(),    RuleCategories::windows(),
        RuleCategories::clipboard(),       RuleCategories::text(),
        RuleCategories::files(),           RuleCategories::webAndNetwork(),
        RuleCategories::feedback(),        RuleCategories::systemControl(),
        RuleCategories::desktops(),        RuleCategories::imagesAndScreenCapture(),
        RuleCategories::appIntegrations(), RuleCategories::variables(),
        RuleCategories::flowControl(),     RuleCategories::scripting(),
    };
    const auto rankIn = [&](const auto& categories) -> qint64 {
        for (std::size_t index = 0; index < categories.size(); ++index) {
            if (categories[index] == definition.category) {
                return static_cast<qint64>(index) + 1;
            }
        }
        return std::numeric_limits<qint64>::max();
    };
    switch (definition.kind) {
    case RuleComponentKind::trigger:
        return rankIn(triggerCategories);
    case RuleComponentKind::action:
        return rankIn(actionCategories);
    case RuleComponentKind::condition:
        break;
    }
    return std::numeric_limits<qint64>::max();
}

RuleParameterDefinition definedParameter(const QString& id, const QString& title,
                                         const RuleValueSchema& schema, bool isRequired) {
    RuleParameterDefinition parameter;
    parameter.id = id;
    parameter.title = title;
    parameter.valueType = schema.valueType;
    parameter.schema = schema;
    parameter.isRequired = isRequired;
    return parameter;
}

std::map<QString, QStringList> requiredWhenValue(const QString& parameterID, const QStringList& values) {
    return {{parameterID, values}};
}

RuleComponentDefinition definedComponent(RuleComponentKind kind, const RuleComponentCategory& category,
                                         qint64 sortOrder, const RuleDefinitionTexts& texts) {
    RuleComponentDefinition definition;
    definition.key = RuleComponentKey(texts.key);
    definition.kind = kind;
    definition.category = category;
    definition.title = texts.title;
    definition.description = texts.description;
    definition.inlineSummary = texts.inlineSummary;
    definition.keywords = texts.keywords;
    definition.sortOrder = sortOrder;
    return definition;
}

} // namespace mivo
