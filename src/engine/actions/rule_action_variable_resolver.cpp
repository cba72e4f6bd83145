#include "engine/actions/rule_action_variable_resolver.h"

namespace mivo {

namespace {

void collectProducers(const RuleNode& node, const UuidSet& wanted,
                      UuidHash<RuleActionVariableResolver::Producer>& producers) {
    for (const RuleComponentInstance& instance : node.instances) {
        if (wanted.contains(instance.id)) {
            producers.insert(instance.id, {node.id, node.kind, instance});
        }
    }
    for (const RuleNode& child : node.children) {
        collectProducers(child, wanted, producers);
    }
}

RuleNodeKind producerKind(RuleVariableReference::Source source) {
    switch (source) {
    case RuleVariableReference::Source::trigger:
        return RuleNodeKind::trigger;
    case RuleVariableReference::Source::action:
        return RuleNodeKind::action;
    case RuleVariableReference::Source::common:
        break;
    }
    return RuleNodeKind::condition;
}

} // namespace

RuleActionVariableResolver::RuleActionVariableResolver(RuleActionContext context, RuleVariableScope scope)
    : m_context(std::move(context))
    , m_scope(std::move(scope)) {}

std::optional<RuleActionVariableResolver>
RuleActionVariableResolver::make(RuleActionContext context, const QSet<RuleVariableReference>& references) {
    std::optional<RuleVariableScope> scope = RuleVariableScope::forInstance(
        context.action.id, RuleNodeKind::action, context.rule.ruleData, context.catalog);
    if (!scope) {
        return std::nullopt;
    }
    return withScope(std::move(context), std::move(*scope), references);
}

RuleActionVariableResolver
RuleActionVariableResolver::withScope(RuleActionContext context, RuleVariableScope scope,
                                      const QSet<RuleVariableReference>& references) {
    UuidSet wanted;
    for (const RuleVariableReference& reference : references) {
        if (reference.producerInstanceID) {
            wanted.insert(*reference.producerInstanceID);
        }
    }
    RuleActionVariableResolver resolver(std::move(context), std::move(scope));
    if (!wanted.isEmpty()) {
        collectProducers(resolver.m_context.rule.ruleData, wanted, resolver.m_producersByInstanceID);
    }
    return resolver;
}

const RuleActionVariableResolver::Producer*
RuleActionVariableResolver::producer(const RuleVariableReference& reference) const {
    if (!reference.producerNodeID || !reference.producerInstanceID) {
        return nullptr;
    }
    const auto found = m_producersByInstanceID.constFind(*reference.producerInstanceID);
    if (found == m_producersByInstanceID.constEnd() || found->nodeID != *reference.producerNodeID ||
        found->nodeKind != producerKind(reference.source)) {
        return nullptr;
    }
    return &*found;
}

std::optional<RuleAvailableVariable>
RuleActionVariableResolver::availableVariable(const RuleVariableReference& reference) const {
    std::optional<RuleScopedVariable> scoped = m_scope.scopedVariable(reference);
    if (!scoped) {
        return std::nullopt;
    }
    if (reference.source != RuleVariableReference::Source::common && producer(reference) == nullptr) {
        return std::nullopt;
    }
    return std::move(scoped->variable);
}

std::optional<RuleComponentValue>
RuleActionVariableResolver::triggerValue(const RuleVariableReference& reference,
                                         const Producer& producer) const {
    const RuleTriggerEvent& event = m_context.event;
    if (!event.isFiredBy(producer.instance, m_context.catalog)) {
        return std::nullopt;
    }
    const auto found = event.payload.values.find(reference.key);
    return found == event.payload.values.end() ? std::nullopt : std::optional(found->second);
}

QCoro::Task<std::optional<RuleComponentValue>>
RuleActionVariableResolver::value(RuleVariableReference reference) const {
    if (!m_scope.scopedVariable(reference)) {
        co_return std::nullopt;
    }
    const Producer* found = nullptr;
    if (reference.source != RuleVariableReference::Source::common) {
        found = producer(reference);
        if (found == nullptr) {
            co_return std::nullopt;
        }
    }
    switch (reference.source) {
    case RuleVariableReference::Source::common: {
        const QDateTime now = m_context.now ? m_context.now() : QDateTime();
        co_return m_context.commonVariableResolver.value(reference.key, &m_context.event, now);
    }
    case RuleVariableReference::Source::trigger:
        co_return triggerValue(reference, *found);
    case RuleVariableReference::Source::action:
        co_return m_context.actionOutputs ? m_context.actionOutputs->value(reference) : std::nullopt;
    }
    co_return std::nullopt;
}

} // namespace mivo
