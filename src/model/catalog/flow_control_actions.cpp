#include "model/catalog/flow_control_actions.h"

#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"
#include "shared/localization.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

RuleValueSchema durationSchema(std::optional<double> maximum) {
    return RuleValueSchema(RuleValueSchema::Init{.valueType = RuleValueType::number,
                                                 .operators = QList<RuleValueOperator>{},
                                                 .display = RuleValueDisplay::compactNumberField,
                                                 .range = RuleValueRange{1, maximum, 1},
                                                 .numberInput = RuleValueNumberInput::integer});
}

RuleValueSchema timeUnitSchema() {
    return RuleValueSchema(
        RuleValueSchema::Init{.valueType = RuleValueType::string,
                              .options = {{u"seconds"_s, u"Seconds"_s, std::nullopt, u"seconds"_s},
                                          {u"minutes"_s, u"Minutes"_s, std::nullopt, u"minutes"_s}},
                              .operators = QList<RuleValueOperator>{},
                              .display = RuleValueDisplay::compactMenu});
}

/// The target of a rule-control action: the rule's id as UUID text. The editor offers the
/// rules of the store; the definition lists none.
RuleParameterDefinition targetRuleParameter() {
    const RuleValueSchema ruleMenu(RuleValueSchema::Init{.valueType = RuleValueType::string,
                                                         .operators = QList<RuleValueOperator>{},
                                                         .display = RuleValueDisplay::menu});
    return definedParameter(u"targetRuleID"_s, u"Rule"_s, ruleMenu, true);
}

/// The operators that compare with an operand: all but the four that test the value alone.
QStringList operatorsWithOperand() {
    QStringList rawValues;
    for (const RuleValueOperator op : allRuleValueOperators()) {
        switch (op) {
        case RuleValueOperator::isTrue:
        case RuleValueOperator::isFalse:
        case RuleValueOperator::exists:
        case RuleValueOperator::isEmpty:
            break;
        default:
            rawValues.append(rawValue(op));
        }
    }
    return rawValues;
}

} // namespace

const QList<RuleParameterDefinition>& conditionParameterDefinitions() {
    static const QList<RuleParameterDefinition> parameters = [] {
        const RuleValueSchema& text = RuleValueSchema::text();
        const auto producer = [&](const QString& id, const QString& title) {
            RuleParameterDefinition parameter = definedParameter(id, title, text, false);
            parameter.requiredWhen = requiredWhenValue(u"variableSource"_s, {u"trigger"_s, u"action"_s});
            return parameter;
        };
        RuleParameterDefinition operand =
            definedParameter(u"operand"_s, localizedAppString(u"value.value"_s, u"Value"_s), text, false);
        operand.requiredWhen = requiredWhenValue(u"operator"_s, operatorsWithOperand());
        operand.acceptsAnyValueType = true;
        return QList<RuleParameterDefinition>{
            definedParameter(u"variableSource"_s, u"Variable Source"_s, text, true),
            definedParameter(u"variableKey"_s, u"Variable"_s, text, true),
            producer(u"producerNodeID"_s, u"Producer Node"_s),
            producer(u"producerInstanceID"_s, u"Producer Instance"_s),
            definedParameter(u"operator"_s, u"Condition Option"_s, text, true),
            operand,
        };
    }();
    return parameters;
}

const QList<RuleParameterDefinition>& waitUntilParameterDefinitions() {
    static const QList<RuleParameterDefinition> parameters = [] {
        QList<RuleParameterDefinition> list = conditionParameterDefinitions();
        list.append(withDefaultValue(
            definedParameter(u"timeoutDuration"_s, u"Timeout"_s, durationSchema(86400), true),
            RuleComponentValue::number(1)));
        list.append(
            withDefaultValue(definedParameter(u"timeoutUnit"_s, u"Timeout Unit"_s, timeUnitSchema(), true),
                             RuleComponentValue::string(u"minutes"_s)));
        return list;
    }();
    return parameters;
}

void appendFlowControlActions(QList<RuleComponentDefinition>& definitions) {
    const auto control = [](qint64 sortOrder, const RuleDefinitionTexts& texts,
                            QList<RuleParameterDefinition> parameters) {
        return definedAction(RuleCategories::flowControl(), sortOrder, texts, std::move(parameters));
    };
    definitions.append(
        control(1,
                {ActionKeys::controlDelay,
                 u"Delay"_s,
                 u"Pause the current Rule execution before continuing."_s,
                 u"Delay for {duration} {unit}"_s,
                 {u"control"_s, u"delay"_s, u"pause"_s, u"wait"_s, u"seconds"_s, u"minutes"_s}},
                {definedParameter(u"duration"_s, u"Duration"_s, durationSchema(std::nullopt), true),
                 withDefaultValue(definedParameter(u"unit"_s, u"Unit"_s, timeUnitSchema(), true),
                                  RuleComponentValue::string(u"seconds"_s))}));
    definitions.append(control(
        2,
        {ActionKeys::controlWaitUntil,
         u"Wait Until"_s,
         u"Pause the current Rule until the selected Common Variable matches a condition or the timeout expires."_s,
         u"Wait until the condition is met"_s,
         {u"control"_s, u"wait"_s, u"until"_s, u"condition"_s, u"timeout"_s, u"variable"_s}},
        waitUntilParameterDefinitions()));
    definitions.append(
        control(3,
                {ActionKeys::controlStopRule,
                 u"Stop Rule"_s,
                 u"Stop all active executions of the current or selected Rule without disabling it."_s,
                 u"Stop {targetRuleID}"_s,
                 {u"control"_s, u"stop"_s, u"rule"_s, u"execution"_s, u"cancel"_s}},
                {targetRuleParameter()}));
    definitions.append(control(4,
                               {ActionKeys::controlEnableRule,
                                u"Enable Rule"_s,
                                u"Enable the selected Rule so its Triggers can start future executions."_s,
                                u"Enable {targetRuleID}"_s,
                                {u"control"_s, u"enable"_s, u"rule"_s, u"trigger"_s}},
                               {targetRuleParameter()}));
    definitions.append(
        control(5,
                {ActionKeys::controlDisableRule,
                 u"Disable Rule"_s,
                 u"Disable the selected Rule so its Triggers cannot start future executions."_s,
                 u"Disable {targetRuleID}"_s,
                 {u"control"_s, u"disable"_s, u"rule"_s, u"trigger"_s}},
                {targetRuleParameter()}));
}

} // namespace mivo
