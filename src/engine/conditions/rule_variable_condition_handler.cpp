#include "engine/conditions/rule_variable_condition_handler.h"

#include "engine/configuration/rule_typed_configuration.h"
#include "model/catalog/action_output_variables.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/variable_resolution.h"
#include "model/json/json_coding.h"
#include "model/presentation/rule_variable_scope.h"
#include "platform/clock.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

using Source = RuleVariableReference::Source;
using Object = RuleLoggerLoggedValue::Object;

RuleLoggerLoggedValue text(const QString& value) { return RuleLoggerLoggedValue::string(value); }

/// "variableSource", "variableKey" and the producer ids the reference has.
Object referenceEntries(const RuleVariableReference& reference) {
    Object entries{{u"variableSource"_s, text(variableSourceRawValue(reference.source))},
                   {u"variableKey"_s, text(reference.key)}};
    if (reference.producerNodeID) {
        entries.insert_or_assign(u"producerNodeID"_s, text(uuidText(*reference.producerNodeID)));
    }
    if (reference.producerInstanceID) {
        entries.insert_or_assign(u"producerInstanceID"_s, text(uuidText(*reference.producerInstanceID)));
    }
    return entries;
}

void append(RuleConditionResolutionTrace& trace, const QString& step, const QString& status,
            Object entries = {}) {
    entries.insert_or_assign(u"step"_s, text(step));
    entries.insert_or_assign(u"status"_s, text(status));
    trace.push_back(RuleLoggerLoggedValue::object(std::move(entries)));
}

/// The declared type the value must have: its own, or number for an integer. Null is decided
/// by the definition's `isRequired` instead.
bool fitsDeclaredType(const RuleComponentValue& value, RuleValueType declared) {
    if (value.type() == RuleComponentValue::ValueType::integer && declared == RuleValueType::number) {
        return true;
    }
    return value.typeName() == rawName(declared);
}

/// Where a trigger or action reference's value comes from: the instance that produces it, found
/// in the node the reference names, above the condition, and offering the reference's key.
/// With an event, a trigger instance must also be the one that fired it.
std::optional<RuleComponentInstance> resolveProducerInstance(const RuleVariableReference& reference,
                                                             const QUuid& conditionID, const RuleNode& root,
                                                             const RuleTriggerEvent* event,
                                                             const RuleComponentCatalog& catalog) {
    if (reference.source == Source::common) {
        return std::nullopt;
    }
    std::optional<RuleComponentInstance> instance = producerInstance(reference, &root);
    if (!instance) {
        return std::nullopt;
    }
    // The producer must lie on the way from the root down to the condition's own node.
    const auto path = RuleVariableScope::instancePath(conditionID, root);
    if (!path || path->back()->kind != RuleNodeKind::condition) {
        return std::nullopt;
    }
    const bool isUpstream = std::any_of(path->begin(), path->end() - 1, [&](const RuleNode* node) {
        return node->id == *reference.producerNodeID;
    });
    if (!isUpstream) {
        return std::nullopt;
    }
    if (event != nullptr && reference.source == Source::trigger && !event->isFiredBy(*instance, catalog)) {
        return std::nullopt;
    }
    const QList<RuleVariableDefinition> outputs = outputVariableDefinitions(*instance, reference.source);
    const bool offersKey =
        std::any_of(outputs.begin(), outputs.end(),
                    [&](const RuleVariableDefinition& output) { return output.key == reference.key; });
    return offersKey ? instance : std::nullopt;
}

std::optional<RuleVariableDefinition> resolveVariableDefinition(const RuleVariableReference& reference,
                                                                const QUuid& conditionID,
                                                                const RuleNode& root,
                                                                const RuleComponentCatalog& catalog) {
    if (reference.source == Source::common) {
        const RuleVariableDefinition* definition = commonVariableDefinition(reference.key);
        return definition ? std::optional(*definition) : std::nullopt;
    }
    const auto instance = resolveProducerInstance(reference, conditionID, root, nullptr, catalog);
    if (!instance) {
        return std::nullopt;
    }
    for (const RuleVariableDefinition& output : outputVariableDefinitions(*instance, reference.source)) {
        if (output.key == reference.key) {
            return output;
        }
    }
    return std::nullopt;
}

QString undefinedReason(const RuleVariableReference& reference) {
    if (reference.source == Source::common) {
        return u"variable_not_defined"_s;
    }
    if (!reference.producerNodeID || !reference.producerInstanceID) {
        return u"producer_reference_missing"_s;
    }
    return u"producer_not_found"_s;
}

QString missingValueReason(Source source) {
    switch (source) {
    case Source::common:
        return u"common_variable_value_unavailable"_s;
    case Source::trigger:
        return u"trigger_payload_missing_variable"_s;
    case Source::action:
        return u"action_output_not_produced"_s;
    }
    return {};
}

struct ResolvedValue {
    QString status;
    std::optional<RuleComponentValue> value;
};

/// The variable's current value from its one source, with the status the trace records. No
/// source falls back on another.
ResolvedValue resolveVariableValue(const RuleConditionContext& context, const RuleComponentCatalog& catalog,
                                   const QDateTime& now) {
    const RuleVariableReference& reference = context.expression->variable;
    const RuleNode& root = context.rule.ruleData;
    const QUuid& conditionID = context.condition.id;
    ResolvedValue resolved;
    switch (reference.source) {
    case Source::trigger:
        if (resolveProducerInstance(reference, conditionID, root, &context.event, catalog)) {
            const auto found = context.event.payload.values.find(reference.key);
            if (found == context.event.payload.values.end()) {
                resolved.status = u"trigger_payload_key_missing"_s;
            } else {
                resolved = {u"resolved"_s, found->second};
            }
        } else {
            resolved.status = u"trigger_producer_did_not_match_event"_s;
        }
        break;
    case Source::action:
        if (!context.actionOutputs) {
            resolved.status = u"action_output_store_unavailable"_s;
        } else if (!resolveProducerInstance(reference, conditionID, root, nullptr, catalog)) {
            resolved.status = u"action_producer_unavailable"_s;
        } else if (auto value = context.actionOutputs->value(reference)) {
            resolved = {u"resolved"_s, std::move(value)};
        } else {
            resolved.status = u"action_output_missing"_s;
        }
        break;
    case Source::common:
        if (auto value = context.commonVariableResolver.value(reference.key, &context.event, now)) {
            resolved = {u"resolved"_s, std::move(value)};
        } else {
            resolved.status = u"common_variable_value_missing"_s;
        }
        break;
    }
    return resolved;
}

} // namespace

RuleConditionEvaluationDetails
RuleConditionEvaluationDetails::invalidConditionOnlyQuery(RuleConditionResolutionTrace trace) {
    append(trace, u"evaluateConditionOnlyQuery"_s, u"invalid"_s);
    RuleConditionEvaluationDetails details;
    details.failureReason = u"invalid_condition_only_query"_s;
    details.resolutionTrace = std::move(trace);
    return details;
}

RuleVariableConditionHandler::RuleVariableConditionHandler(RuleComponentCatalog catalog, const Clock& clock,
                                                           PermissionStates permissionStates,
                                                           ConditionOnlyQueries conditionOnlyQueries)
    : m_catalog(std::move(catalog))
    , m_clock(clock)
    , m_permissionStates(std::move(permissionStates))
    , m_conditionOnlyQueries(std::move(conditionOnlyQueries)) {}

std::optional<RuleConditionExpression>
RuleVariableConditionHandler::conditionExpression(const RuleComponentInstance& instance,
                                                  const AutomationRule& rule) const {
    const auto reference = variableReferenceFromConditionInstance(instance);
    if (!reference) {
        return std::nullopt;
    }
    const auto definition = resolveDefinition(*reference, &rule.ruleData);
    if (!definition) {
        return std::nullopt;
    }
    const RuleComponentValue::Dictionary& configured = instance.configuration.values;
    std::optional<RuleValueOperator> comparisonOperator;
    if (const auto found = configured.find(u"operator"_s); found != configured.end()) {
        if (const QString* raw = found->second.asString()) {
            comparisonOperator = ruleValueOperatorFromRawValue(*raw);
        }
    }
    if (!comparisonOperator) {
        if (definition->schema.operators.isEmpty()) {
            return std::nullopt;
        }
        comparisonOperator = definition->schema.operators.first();
    }
    RuleComponentValue::Dictionary defaults{
        {u"operator"_s, RuleComponentValue::string(rawValue(*comparisonOperator))}};
    if (operatorTakesOperand(*comparisonOperator)) {
        defaults.emplace(u"operand"_s, defaultOperand(definition->schema, m_clock.now()));
    }
    std::optional<RuleConditionExpression> expression;
    try {
        const RuleTypedConfiguration typed = RuleTypedConfiguration::make(
            configured, defaults, RuleConditionExpression::parameterDefinitions());
        expression = RuleConditionExpression::fromConfiguration(typed.values);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!expression || expression->variable.key != instance.key.rawValue()) {
        return std::nullopt;
    }
    return expression;
}

QCoro::Task<RuleConditionEvaluationDetails>
RuleVariableConditionHandler::evaluate(RuleConditionContext context) const {
    RuleConditionEvaluationDetails details;
    RuleConditionResolutionTrace& trace = details.resolutionTrace;
    if (!context.expression) {
        details.failureReason = u"invalid_condition"_s;
        append(trace, u"parseConditionExpression"_s, u"invalid"_s);
        co_return details;
    }
    const RuleConditionExpression& expression = *context.expression;
    const RuleVariableReference& reference = expression.variable;
    const RuleNode& root = context.rule.ruleData;
    const QUuid& conditionID = context.condition.id;
    details.producerNodeID = reference.producerNodeID;
    const auto fail = [&details](const QString& reason) {
        details.passed = false;
        details.failureReason = reason;
        return std::move(details);
    };

    append(trace, u"parseConditionExpression"_s, u"resolved"_s, referenceEntries(reference));

    const auto definition = resolveVariableDefinition(reference, conditionID, root, m_catalog);
    if (!definition) {
        const QString reason = undefinedReason(reference);
        Object entries = referenceEntries(reference);
        entries.insert_or_assign(u"reason"_s, text(reason));
        append(trace, u"resolveVariableDefinition"_s, u"unavailable"_s, std::move(entries));
        co_return fail(reason);
    }
    {
        Object entries = referenceEntries(reference);
        entries.insert_or_assign(u"valueType"_s, text(rawName(definition->valueType)));
        append(trace, u"resolveVariableDefinition"_s, u"resolved"_s, std::move(entries));
    }

    const auto comparisonOperator = expression.supportedOperator(definition->schema);
    if (!comparisonOperator) {
        append(trace, u"validateOperator"_s, u"unsupported"_s,
               {{u"operator"_s, text(rawValue(expression.comparisonOperator))}});
        co_return fail(u"unsupported_operator"_s);
    }

    {
        const Requirements& required = definition->requiredPermissions;
        QList<RuleSystemPermissionState> states;
        if (m_permissionStates) {
            states = m_permissionStates(required);
        }
        RuleLoggerLoggedValue::Array permissions;
        bool allAllowed = true;
        for (qsizetype i = 0; i < required.size(); ++i) {
            // A reader that answers short leaves the rest unknown, which blocks like `checking`.
            const RuleSystemPermissionStatus status =
                i < states.size() ? states[i].status : RuleSystemPermissionStatus::checking;
            allAllowed = allAllowed && status == RuleSystemPermissionStatus::allowed;
            permissions.push_back(RuleLoggerLoggedValue::object(
                {{u"requirement"_s, text(rawValue(required[i]))}, {u"status"_s, text(caseName(status))}}));
        }
        const QString status = required.isEmpty() ? u"not_required"_s
                               : allAllowed       ? u"satisfied"_s
                                                  : u"unavailable"_s;
        append(trace, u"checkRequiredPermissions"_s, status,
               {{u"permissions"_s, RuleLoggerLoggedValue::array(std::move(permissions))}});
        if (!allAllowed) {
            co_return fail(u"permission_unavailable"_s);
        }
    }

    if (definition->usage == RuleVariableUsage::conditionOnly) {
        co_return co_await evaluateConditionOnlyQuery(expression, *definition, std::move(trace));
    }

    const ResolvedValue resolved = resolveVariableValue(context, m_catalog, m_clock.now());
    {
        Object entries = referenceEntries(reference);
        if (resolved.value) {
            entries.insert_or_assign(u"valueType"_s, text(resolved.value->typeName()));
        }
        append(trace, u"resolveVariableValue"_s, resolved.status, std::move(entries));
    }
    if (!resolved.value) {
        co_return fail(missingValueReason(reference.source));
    }
    const RuleComponentValue& value = *resolved.value;
    details.actualValue = value;
    if (const auto producer = resolveProducerInstance(reference, conditionID, root, nullptr, m_catalog)) {
        details.producerKey = producer->key;
    }

    const QString declared = rawName(definition->valueType);
    const bool valueFits =
        value.isNull() ? !definition->isRequired : fitsDeclaredType(value, definition->valueType);
    if (!valueFits) {
        append(trace, u"validateResolvedValueType"_s, u"mismatched"_s,
               {{u"declaredValueType"_s, text(declared)}, {u"actualValueType"_s, text(value.typeName())}});
        co_return fail(u"variable_value_type_mismatch"_s);
    }

    if (operatorTakesOperand(*comparisonOperator) &&
        (!expression.operand || !expression.operand->matches(definition->valueType))) {
        Object entries{{u"declaredValueType"_s, text(declared)}};
        if (expression.operand) {
            entries.insert_or_assign(u"actualValueType"_s, text(expression.operand->typeName()));
        }
        append(trace, u"validateOperandType"_s, u"mismatched"_s, std::move(entries));
        co_return fail(u"operand_type_mismatch"_s);
    }

    const RuleValueComparison comparison =
        compare(value, *comparisonOperator, expression.operand, definition->schema);
    if (comparison.regexMatchLimitReached) {
        // The pattern backtracked past its budget: counted as no match, and said so.
        append(trace, u"evaluateRegularExpression"_s, u"regex_match_limit_reached"_s,
               {{u"operator"_s, text(rawValue(*comparisonOperator))}});
    }
    append(trace, u"evaluateTypedComparison"_s, u"evaluated"_s,
           {{u"operator"_s, text(rawValue(*comparisonOperator))},
            {u"passed"_s, RuleLoggerLoggedValue::boolean(comparison.passed)}});
    if (!comparison.passed) {
        co_return fail(u"comparison_failed"_s);
    }
    details.passed = true;
    details.failureReason.reset();
    co_return details;
}

QCoro::Task<RuleConditionEvaluationDetails>
RuleVariableConditionHandler::evaluateConditionOnlyQuery(const RuleConditionExpression& expression,
                                                         const RuleVariableDefinition& definition,
                                                         RuleConditionResolutionTrace trace) const {
    for (const auto& query : m_conditionOnlyQueries) {
        if (query && query->variableKey() == definition.key) {
            co_return co_await query->evaluate(expression, definition, std::move(trace));
        }
    }
    co_return RuleConditionEvaluationDetails::invalidConditionOnlyQuery(std::move(trace));
}

} // namespace mivo
