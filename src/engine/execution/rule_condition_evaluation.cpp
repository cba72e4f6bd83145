#include "engine/execution/rule_condition_evaluation.h"

#include "engine/execution/rule_evaluator.h"
#include "engine/execution/rule_log_items.h"
#include "model/catalog/variable_resolution.h"
#include "model/document/rule_enumerations.h"
#include "model/presentation/condition_phrases.h"
#include "model/presentation/condition_summary.h"
#include "model/presentation/rule_summary.h"
#include "shared/localization.h"

namespace mivo {

namespace {

using Value = RuleLoggerLoggedValue;

const QString kTriggerNameKey = QStringLiteral("common.trigger-name");

RuleConditionEvaluationDetails problemDetails(const char* reason, const char* step, const char* status) {
    RuleConditionEvaluationDetails details;
    details.failureReason = QString::fromLatin1(reason);
    details.resolutionTrace = {
        Value::object({{QStringLiteral("step"), Value::string(QString::fromLatin1(step))},
                       {QStringLiteral("status"), Value::string(QString::fromLatin1(status))}})};
    return details;
}

std::optional<RuleVariableDefinition> variableDefinition(const RuleComponentInstance& instance,
                                                         const RuleNode* root) {
    const auto reference = variableReferenceFromConditionInstance(instance);
    return reference ? resolveDefinition(*reference, root) : std::nullopt;
}

Value uuidValue(const QUuid& id) { return Value::string(id.toString(QUuid::WithoutBraces).toUpper()); }

QString outcomeText(const RuleConditionEvaluation& evaluation) {
    if (evaluation.error) {
        return QStringLiteral("failed");
    }
    return evaluation.passed ? QStringLiteral("succeeded") : QStringLiteral("skipped");
}

} // namespace

RuleConditionEvaluationDetails RuleConditionEvaluationDetails::handlerUnavailable() {
    return problemDetails("condition_handler_unavailable", "selectConditionHandler", "unavailable");
}

RuleConditionEvaluationDetails RuleConditionEvaluationDetails::handlerFailed() {
    return problemDetails("condition_handler_failed", "evaluateConditionHandler", "failed");
}

QString conditionVariableTitle(const RuleComponentInstance& instance, const RuleNode* root) {
    if (const auto definition = variableDefinition(instance, root)) {
        return localizedAppString(QStringLiteral("variable.") + definition->key + QStringLiteral(".title"),
                                  definition->title);
    }
    const auto expression = RuleConditionExpression::fromInstance(instance);
    return expression ? expression->variable.key : instance.key.rawValue();
}

RuleConditionEvaluation
RuleConditionEvaluation::make(const RuleNode& node, const RuleComponentInstance& instance, qint64 index,
                              const AutomationRule& rule, const RuleConditionEvaluationDetails& details,
                              std::exception_ptr error, std::optional<qint64> durationMilliseconds) {
    const auto expression = RuleConditionExpression::fromInstance(instance);
    RuleConditionEvaluation made;
    made.nodeID = node.id;
    made.nodeTitle = node.title;
    made.instanceID = instance.id;
    made.index = index;
    made.durationMilliseconds = durationMilliseconds;
    made.variableKey = expression ? expression->variable.key : instance.key.rawValue();
    made.variableTitle = conditionVariableTitle(instance, &rule.ruleData);
    if (expression) {
        made.variableSource = variableSourceRawValue(expression->variable.source);
        made.comparisonOperator = rawValue(expression->comparisonOperator);
        made.operand = expression->operand;
    }
    made.actualValue = details.actualValue;
    made.passed = details.passed;
    made.failureReason = details.failureReason;
    made.producerNodeID = details.producerNodeID;
    if (details.producerKey) {
        made.producerKey = details.producerKey->rawValue();
    }
    made.resolutionTrace = details.resolutionTrace;
    if (error) {
        made.error = RuleLoggerErrorInfo::make(error);
    }
    return made;
}

std::optional<RuleComponentInstance> RuleEvaluator::conditionNode(const RuleConditionEvaluation& evaluation,
                                                                  const AutomationRule& rule) {
    const RuleNode* node = rule.ruleData.findNode(evaluation.nodeID);
    if (!node) {
        return std::nullopt;
    }
    for (const RuleComponentInstance& instance : node->instances) {
        if (instance.id == evaluation.instanceID) {
            return instance;
        }
    }
    return std::nullopt;
}

RuleLoggerDetails RuleEvaluator::conditionDetails(const RuleConditionEvaluation& evaluation,
                                                  const AutomationRule* rule,
                                                  const RuleExecutionItemStatusMap& itemStatuses,
                                                  const RuleComponentCatalog& catalog, const QDateTime& now) {
    const std::optional<RuleComponentInstance> instance =
        rule ? conditionNode(evaluation, *rule) : std::nullopt;
    const RuleNode* root = rule ? &rule->ruleData : nullptr;
    std::optional<RuleVariableDefinition> definition;
    if (instance) {
        definition = variableDefinition(*instance, root);
    }
    const bool disclosed = definition && (!definition->schema.options.isEmpty() ||
                                          definition->schema.display == RuleValueDisplay::modifierPicker ||
                                          definition->schema.display == RuleValueDisplay::shortcut);
    const bool actualDisclosed = disclosed || evaluation.variableKey == kTriggerNameKey;
    const auto logged = [](const RuleComponentValue& value, bool plain) {
        return plain ? Value::make(value) : Value::redacted(value);
    };

    RuleLoggerDetails details;
    details.emplace(QStringLiteral("variableKey"), Value::string(evaluation.variableKey));
    details.emplace(QStringLiteral("variableTitle"), Value::string(evaluation.variableTitle));
    details.emplace(QStringLiteral("passed"), Value::boolean(evaluation.passed));
    details.emplace(QStringLiteral("outcome"), Value::string(outcomeText(evaluation)));
    if (evaluation.variableSource) {
        details.emplace(QStringLiteral("variableSource"), Value::string(*evaluation.variableSource));
    }
    if (evaluation.comparisonOperator) {
        details.emplace(QStringLiteral("operator"), Value::string(*evaluation.comparisonOperator));
    }
    std::optional<RuleComponentValue> expected = evaluation.operand;
    if (!expected && instance) {
        expected = RuleSummary::expectedValue(*instance, root);
    }
    if (expected) {
        details.emplace(QStringLiteral("expectedValue"), logged(*expected, disclosed));
    }
    if (evaluation.actualValue) {
        details.emplace(QStringLiteral("actualValue"), logged(*evaluation.actualValue, actualDisclosed));
        const auto context = instance ? RuleSummary::ConditionContext::make(*instance, root) : std::nullopt;
        if (context) {
            const RuleValueSchema* schema = context->schema ? &*context->schema : nullptr;
            const bool* boolean = evaluation.actualValue->asBoolean();
            const QString valueText =
                boolean ? localizedPhrase(*boolean ? RuleValueOperator::isTrue : RuleValueOperator::isFalse,
                                          context->expression.variable.key, schema)
                        : observedSummary(*evaluation.actualValue, schema, !actualDisclosed);
            details.emplace(
                QStringLiteral("actualSummary"),
                Value::string(localizedAppStringWithArguments(
                    QStringLiteral("condition.observed"), QStringLiteral("{subject} was {value}"),
                    {{QStringLiteral("subject"), context->subject}, {QStringLiteral("value"), valueText}})));
        }
    }
    if (evaluation.durationMilliseconds) {
        details.emplace(QStringLiteral("durationMs"), Value::integer(*evaluation.durationMilliseconds));
    }
    if (evaluation.failureReason) {
        details.emplace(QStringLiteral("failureReason"), Value::string(*evaluation.failureReason));
    }
    if (evaluation.producerNodeID) {
        details.emplace(QStringLiteral("producerNodeID"), uuidValue(*evaluation.producerNodeID));
    }
    if (evaluation.producerKey) {
        details.emplace(QStringLiteral("producerKey"), Value::string(*evaluation.producerKey));
    }
    if (!evaluation.resolutionTrace.empty()) {
        details.emplace(QStringLiteral("resolutionTrace"), Value::array(evaluation.resolutionTrace));
    }
    if (const auto error = evaluateCondition(evaluation)) {
        details.emplace(QStringLiteral("error"), error->logDetails());
    }
    if (rule && !evaluation.passed) {
        if (auto skipped = skippedItems(evaluation, *rule, itemStatuses, catalog, now)) {
            details.emplace(QStringLiteral("skippedItems"), std::move(*skipped));
        }
    }
    return details;
}

RuleLoggerItem RuleEvaluator::conditionLogItem(const RuleConditionEvaluation& evaluation,
                                               const AutomationRule& rule,
                                               const RuleExecutionItemStatusMap& itemStatuses,
                                               const RuleComponentCatalog& catalog, const QDateTime& now) {
    RuleLoggerDetails details = conditionDetails(evaluation, &rule, itemStatuses, catalog, now);
    details.insert_or_assign(QStringLiteral("itemStatus"), Value::string(outcomeText(evaluation)));
    RuleLoggerItem item;
    item.kind = RuleLoggerItemKind::condition;
    item.nodeID = evaluation.nodeID;
    item.nodeTitle = evaluation.nodeTitle;
    item.instanceID = evaluation.instanceID;
    item.key = evaluation.variableKey;
    item.title = evaluation.variableTitle;
    if (const auto instance = conditionNode(evaluation, rule)) {
        if (auto summary = summaryText(*instance, &rule.ruleData, catalog, now, true);
            summary && !summary->isEmpty()) {
            item.summary = std::move(summary);
        }
    }
    item.index = evaluation.index;
    item.details = std::move(details);
    return item;
}

std::optional<RuleLoggerErrorInfo>
RuleEvaluator::evaluateCondition(const RuleConditionEvaluation& evaluation) {
    if (!evaluation.error) {
        return std::nullopt;
    }
    RuleLoggerDetails source{{QStringLiteral("variableKey"), Value::string(evaluation.variableKey)},
                             {QStringLiteral("variableTitle"), Value::string(evaluation.variableTitle)}};
    if (evaluation.variableSource) {
        source.emplace(QStringLiteral("variableSource"), Value::string(*evaluation.variableSource));
    }
    if (evaluation.producerNodeID) {
        source.emplace(QStringLiteral("producerNodeID"), uuidValue(*evaluation.producerNodeID));
    }
    if (evaluation.producerKey) {
        source.emplace(QStringLiteral("producerKey"), Value::string(*evaluation.producerKey));
    }
    RuleLoggerDetails request;
    if (evaluation.comparisonOperator) {
        request.emplace(QStringLiteral("operator"), Value::string(*evaluation.comparisonOperator));
    }
    if (evaluation.operand) {
        request.emplace(QStringLiteral("expectedValue"), Value::redacted(*evaluation.operand));
    }
    RuleLoggerDetails extra{{QStringLiteral("operation"), Value::string(QStringLiteral("evaluateCondition"))},
                            {QStringLiteral("source"), Value::object(std::move(source))}};
    if (!request.empty()) {
        extra.emplace(QStringLiteral("request"), Value::object(std::move(request)));
    }
    return evaluation.error->addingDetails(extra);
}

RuleLoggerExecutionResult RuleEvaluator::conditionLogResult(const RuleConditionEvaluation& evaluation) {
    const auto error = evaluateCondition(evaluation);
    const auto outcome =
        error ? RuleExecutionOutcome::failed({QStringLiteral("condition_evaluation_failed"), {}}, error)
              : RuleExecutionOutcome::succeeded({evaluation.passed ? QStringLiteral("condition_passed")
                                                                   : QStringLiteral("condition_not_met"),
                                                 {}});
    return RuleLoggerExecutionResult::finished(outcome, evaluation.durationMilliseconds);
}

std::optional<RuleLoggerLoggedValue>
RuleEvaluator::skippedItems(const RuleConditionEvaluation& evaluation, const AutomationRule& rule,
                            const RuleExecutionItemStatusMap& itemStatuses,
                            const RuleComponentCatalog& catalog, const QDateTime& now) {
    const RuleNode* conditionNode = rule.ruleData.findNode(evaluation.nodeID);
    if (!conditionNode || itemStatuses.isEmpty()) {
        return std::nullopt;
    }
    Value::Array skipped;
    const auto add = [&](const RuleNode& node, const RuleComponentInstance& instance) {
        const auto status = itemStatuses.constFind(RuleExecutionItemID{node.id, instance.id});
        if (status == itemStatuses.cend() || *status != RuleExecutionItemStatus::notReached) {
            return;
        }
        QString title;
        std::optional<QString> summary;
        if (node.kind == RuleNodeKind::condition) {
            title = conditionVariableTitle(instance, &rule.ruleData);
            summary = summaryText(instance, &rule.ruleData, catalog, now, true);
        } else {
            title = componentItemTitle(instance, catalog);
            summary = componentItemSummary(instance, node.kind, &rule.ruleData, catalog, now);
        }
        Value::Object object{{QStringLiteral("kind"), Value::string(storedString(node.kind))},
                             {QStringLiteral("title"), Value::string(title)},
                             {QStringLiteral("nodeID"), uuidValue(node.id)},
                             {QStringLiteral("instanceID"), uuidValue(instance.id)},
                             {QStringLiteral("status"), Value::string(QStringLiteral("not_reached"))}};
        if (summary && !summary->isEmpty()) {
            object.emplace(QStringLiteral("summary"), Value::string(*summary));
        }
        skipped.push_back(Value::object(std::move(object)));
    };
    for (const RuleComponentInstance& instance : conditionNode->instances) {
        if (instance.id != evaluation.instanceID && !instance.key.isUnselected()) {
            add(*conditionNode, instance);
        }
    }
    // Depth first in child order, each node's instances before its children; iterative, as
    // every walk over a stored tree.
    std::vector<const RuleNode*> pending;
    for (auto child = conditionNode->children.rbegin(); child != conditionNode->children.rend(); ++child) {
        pending.push_back(&*child);
    }
    while (!pending.empty()) {
        const RuleNode* node = pending.back();
        pending.pop_back();
        for (const RuleComponentInstance& instance : node->instances) {
            if (!instance.key.isUnselected()) {
                add(*node, instance);
            }
        }
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
    if (skipped.empty()) {
        return std::nullopt;
    }
    return Value::array(std::move(skipped));
}

} // namespace mivo
