#include "engine/execution/rule_log_items.h"

#include "engine/execution/rule_condition_evaluation.h"
#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/definitions/rule_component_kind.h"
#include "model/definitions/rule_component_support_state.h"
#include "model/presentation/condition_summary.h"
#include "model/presentation/rule_component_description.h"
#include "model/presentation/rule_parameter_description.h"
#include "model/presentation/wait_until_configuration.h"
#include "model/schema/value_formatting.h"
#include "model/validation/rule_component_preview.h"

namespace mivo {

namespace {

const RuleComponentKey kWaitUntilKey(ActionKeys::controlWaitUntil);

RuleLoggerItemKind itemKind(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return RuleLoggerItemKind::trigger;
    case RuleNodeKind::condition:
        return RuleLoggerItemKind::condition;
    case RuleNodeKind::action:
        break;
    }
    return RuleLoggerItemKind::action;
}

std::optional<QString> nonEmpty(std::optional<QString> text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

} // namespace

QString componentItemTitle(const RuleComponentInstance& instance, const RuleComponentCatalog& catalog) {
    const RuleComponentDefinition* definition = catalog.definition(instance.key);
    return definition ? localizedComponentTitle(*definition) : instance.key.rawValue();
}

std::optional<QString> componentItemSummary(const RuleComponentInstance& instance, RuleNodeKind nodeKind,
                                            const RuleNode* root, const RuleComponentCatalog& catalog,
                                            const QDateTime& now) {
    const RuleComponentDefinition* definition = catalog.definition(instance.key);
    if (!definition || definition->kind != ruleComponentKind(nodeKind)) {
        return std::nullopt;
    }
    const RuleValueDisplayContext& display = RuleValueDisplayContext::empty();
    if (instance.key == kWaitUntilKey) {
        const RuleComponentPresentationDescriptor described =
            RuleWaitUntilConfiguration::descriptionSegments(instance, catalog, now);
        return nonEmpty(descriptionPlainText(instance, described.kind, described.parameters,
                                             described.segments, root, catalog, display, true, false));
    }
    // The sentence reads as on the canvas: a script without arguments says nothing of them.
    const RuleComponentPresentationDescriptor described = adjustedDescriptor(
        instance, {definition->kind, {}, definition->parameters, summarySegments(*definition), {}});
    return nonEmpty(descriptionPlainText(instance, described.kind, described.parameters, described.segments,
                                         root, catalog, display, true, false));
}

namespace {

/// An item of `instance` in `node` without its title and summary.
RuleLoggerItem untitledLoggerItem(const RuleNode& node, const RuleComponentInstance& instance, qint64 index,
                                  RuleLoggerDetails details) {
    RuleLoggerItem item;
    item.kind = itemKind(node.kind);
    item.nodeID = node.id;
    item.nodeTitle = node.title;
    item.instanceID = instance.id;
    item.key = instance.key.rawValue();
    item.index = index;
    item.details = std::move(details);
    return item;
}

} // namespace

RuleLoggerItem makeRuleLoggerItem(const RuleNode& node, const RuleComponentInstance& instance, qint64 index,
                                  const AutomationRule& rule, RuleLoggerDetails details,
                                  const RuleComponentCatalog& catalog, const QDateTime& now) {
    RuleLoggerItem item = untitledLoggerItem(node, instance, index, std::move(details));
    if (node.kind == RuleNodeKind::condition) {
        item.title = conditionVariableTitle(instance, &rule.ruleData);
        item.summary = nonEmpty(summaryText(instance, &rule.ruleData, catalog, now, true));
    } else {
        item.title = componentItemTitle(instance, catalog);
        item.summary = componentItemSummary(instance, node.kind, &rule.ruleData, catalog, now);
    }
    return item;
}

RuleLoggerItem makeRuleLoggerItem(const RuleNode& node, const RuleComponentInstance& instance, qint64 index,
                                  const AutomationRule& rule, RuleLoggerDetails details,
                                  const RuleComponentCatalog& catalog, const QDateTime& now,
                                  std::optional<RuleLoggerItemTexts>& texts) {
    if (node.kind == RuleNodeKind::condition || instance.key == kWaitUntilKey) {
        return makeRuleLoggerItem(node, instance, index, rule, std::move(details), catalog, now);
    }
    if (!texts) {
        texts = RuleLoggerItemTexts{componentItemTitle(instance, catalog),
                                    componentItemSummary(instance, node.kind, &rule.ruleData, catalog, now)};
    }
    RuleLoggerItem item = untitledLoggerItem(node, instance, index, std::move(details));
    item.title = texts->title;
    item.summary = texts->summary;
    return item;
}

RuleLoggerLoggedValue loggedActivity(const RuleExecutionActivityPhase& phase) {
    using Value = RuleLoggerLoggedValue;
    switch (phase.phaseCase()) {
    case RuleExecutionActivityPhase::Case::delaying:
        return Value::object(
            {{QStringLiteral("phase"), Value::string(QStringLiteral("delaying"))},
             {QStringLiteral("duration"), Value::number(phase.delay()->duration)},
             {QStringLiteral("unit"), Value::string(phase.delay()->unit == RuleExecutionDurationUnit::minutes
                                                        ? QStringLiteral("minutes")
                                                        : QStringLiteral("seconds"))}});
    case RuleExecutionActivityPhase::Case::waitingUntil:
        return Value::object({{QStringLiteral("phase"), Value::string(QStringLiteral("waiting_until"))},
                              {QStringLiteral("condition"), Value::string(phase.wait()->conditionSummary)}});
    case RuleExecutionActivityPhase::Case::running:
        break;
    }
    static const Value running =
        Value::object({{QStringLiteral("phase"), Value::string(QStringLiteral("running"))}});
    return running;
}

} // namespace mivo
