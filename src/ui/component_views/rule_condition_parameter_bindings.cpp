#include "ui/component_views/rule_condition_parameter_bindings.h"

#include "model/conditions/rule_condition_expression.h"

#include <QUuid>

namespace mivo {

namespace {

const QString kOperatorKey = QStringLiteral("operator");
const QString kOperandKey = QStringLiteral("operand");

/// One read-modify-write of the instance.
void writeEntry(const RuleInstanceBinding& instance, const QString& key,
                const std::optional<RuleComponentValue>& value) {
    RuleComponentInstance next = instance.get();
    if (value) {
        next.configuration.values[key] = *value;
    } else {
        next.configuration.values.erase(key);
    }
    instance.set(std::move(next));
}

} // namespace

QString freshUndoGroupingKey(const QString& prefix) {
    return prefix + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

RuleValueBinding RuleConditionParameterBindings::binding(const RuleParameterDefinition& parameter) const {
    const RuleInstanceBinding bound = instance;
    const std::optional<RuleComponentValue> fallback = operandDefault;
    const RuleTextUndoGroupingAction grouping = undoGrouping;
    const QString id = parameter.id;
    const std::optional<RuleComponentValue> parameterDefault = parameter.defaultValue;
    return {[bound, id, parameterDefault] {
                const RuleComponentInstance current = bound.get();
                const auto found = current.configuration.values.find(id);
                if (found != current.configuration.values.end() && !found->second.isNull()) {
                    return found->second;
                }
                return parameterDefault.value_or(RuleComponentValue::null());
            },
            [bound, id, fallback, grouping](const RuleComponentValue& value) {
                grouping.run(freshUndoGroupingKey(QStringLiteral("condition.") + id), [&] {
                    writeEntry(bound, id, value);
                    const QString* text = value.asString();
                    if (id != kOperatorKey || !text) {
                        return;
                    }
                    const std::optional<RuleValueOperator> chosen = ruleValueOperatorFromRawValue(*text);
                    if (!chosen) {
                        return;
                    }
                    if (!operatorTakesOperand(*chosen)) {
                        if (bound.get().configuration.values.contains(kOperandKey)) {
                            writeEntry(bound, kOperandKey, std::nullopt);
                        }
                        return;
                    }
                    if (fallback && !bound.get().configuration.values.contains(kOperandKey)) {
                        writeEntry(bound, kOperandKey, fallback);
                    }
                });
            }};
}

} // namespace mivo
