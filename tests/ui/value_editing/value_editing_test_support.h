#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_value.h"
#include "ui/value_editing/value_binding_helpers.h"

#include <QList>

namespace mivo::test {

/// A stored value held in the test, with every write recorded.
struct RecordedValue {
    explicit RecordedValue(RuleComponentValue initial = {})
        : value(std::move(initial)) {}

    RuleComponentValue value;
    QList<RuleComponentValue> writes;

    ValueBinding<RuleComponentValue> binding() {
        return {[this] { return value; },
                [this](const RuleComponentValue& next) {
                    writes.append(next);
                    value = next;
                }};
    }
};

/// A parameter of `schema` titled `title`.
inline RuleParameterDefinition parameterWith(QString id, RuleValueSchema schema,
                                             QString title = QStringLiteral("Title")) {
    RuleParameterDefinition definition;
    definition.id = std::move(id);
    definition.title = std::move(title);
    definition.valueType = schema.valueType;
    definition.schema = std::move(schema);
    return definition;
}

} // namespace mivo::test
