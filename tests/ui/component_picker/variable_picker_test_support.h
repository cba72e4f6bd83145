#pragma once

#include "model/presentation/rule_available_variable.h"
#include "model/presentation/rule_variable_scope.h"

#include <QUuid>

namespace mivo::test {

/// A variable of the picker's tests; a trigger or action one needs its producer's ids.
inline RuleAvailableVariable
pickerVariable(const QString& key, const QString& title, RuleValueType type,
               std::optional<QString> category = std::nullopt,
               RuleVariableReference::Source source = RuleVariableReference::Source::common,
               QUuid producer = {}) {
    RuleAvailableVariable variable;
    variable.reference.source = source;
    variable.reference.key = key;
    if (source != RuleVariableReference::Source::common) {
        variable.reference.producerNodeID = producer;
        variable.reference.producerInstanceID = producer;
    }
    variable.title = title;
    variable.description = QStringLiteral("About ") + title + QStringLiteral(".");
    variable.schema = RuleValueSchema(type);
    variable.producerTitle = source == RuleVariableReference::Source::common ? QStringLiteral("Common")
                                                                             : QStringLiteral("Producer");
    variable.categoryTitle = std::move(category);
    return variable;
}

} // namespace mivo::test
