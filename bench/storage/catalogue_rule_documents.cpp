#include "storage/catalogue_rule_documents.h"

#include "model/catalog/common_variable_definitions.h"
#include "model/conditions/rule_condition_expression.h"

#include <algorithm>

namespace mivo {

namespace {

QUuid ruleScopedID(quint32 rule, quint32 part) {
    return QUuid(rule, quint16(part), 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 1);
}

RuleNode partNode(quint32 rule, quint32 part, RuleNodeKind kind, QString title) {
    RuleNode made;
    made.id = ruleScopedID(rule, part);
    made.kind = kind;
    made.title = std::move(title);
    return made;
}

/// Titles as people type them: mostly plain, some with accents, other scripts, quotes, a
/// slash or a line break.
QString ruleTitle(quint32 n) {
    switch (n % 8) {
    case 1:
        return QStringLiteral("Réunion de l’équipe — notes %1").arg(n);
    case 3:
        return QStringLiteral("打开项目笔记 %1").arg(n);
    case 5:
        return QStringLiteral("Backup \"Documents/Work\" %1\nthen tidy up").arg(n);
    default:
        return QStringLiteral("Arrange the project windows %1").arg(n);
    }
}

} // namespace

CatalogueRuleDocuments::CatalogueRuleDocuments()
    : m_catalog(RuleComponentCatalog::forPlatform(m_platform.platform)) {
    for (const RuleComponentDefinition& definition : m_catalog.definitions()) {
        RuleComponentInstance made = *m_catalog.newInstance(definition.key);
        (definition.kind == RuleComponentKind::trigger ? m_triggers : m_actions).append(std::move(made));
    }
    // As the node editor makes a condition when a variable is chosen.
    for (const RuleVariableDefinition& variable : commonVariableDefinitions()) {
        RuleConditionExpression expression;
        expression.variable.key = variable.key;
        const auto& operators = variable.schema.operators;
        expression.comparisonOperator = operators.isEmpty() ? RuleValueOperator::equals : operators.first();
        if (operators.isEmpty() || operatorTakesOperand(expression.comparisonOperator)) {
            expression.operand = defaultOperand(variable.schema, m_platform.clock.now());
        }
        RuleComponentInstance made;
        made.key = RuleComponentKey(variable.key);
        made.configuration.values = expression.configurationValues();
        if (const RuleComponentDefinition* known = m_catalog.definition(made.key)) {
            made.configuration.values =
                m_catalog.applyingDefaultValues(*known, std::move(made.configuration.values), true);
        }
        m_conditions.append(std::move(made));
    }
}

RuleComponentInstance CatalogueRuleDocuments::trigger(quint32 rule, quint32 part, quint32 n) const {
    RuleComponentInstance made = m_triggers[qsizetype(n % quint32(m_triggers.size()))];
    made.id = ruleScopedID(rule, part);
    return made;
}

RuleComponentInstance CatalogueRuleDocuments::action(quint32 rule, quint32 part, quint32 n) const {
    RuleComponentInstance made = m_actions[qsizetype(n % quint32(m_actions.size()))];
    made.id = ruleScopedID(rule, part);
    return made;
}

RuleComponentInstance CatalogueRuleDocuments::condition(quint32 rule, quint32 part, quint32 n) const {
    RuleComponentInstance made = m_conditions[qsizetype(n % quint32(m_conditions.size()))];
    made.id = ruleScopedID(rule, part);
    return made;
}

AutomationRule CatalogueRuleDocuments::rule(quint32 n) const {
    AutomationRule rule;
    rule.id = ruleScopedID(n, 0);
    rule.title = ruleTitle(n);
    rule.isEnabled = n % 4 != 0;
    rule.metadata.createdAt = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(n) * 97);
    rule.metadata.updatedAt = rule.metadata.createdAt.addDays(3);

    RuleNode trigger = partNode(n, 1, RuleNodeKind::trigger, QStringLiteral("When"));
    trigger.instances.push_back(this->trigger(n, 2, n));
    if (n % 5 == 0) {
        trigger.instances.push_back(this->trigger(n, 3, n + 1));
    }
    RuleNode condition = partNode(n, 4, RuleNodeKind::condition, QStringLiteral("Only when"));
    condition.conditionMatchMode = n % 2 ? RuleConditionMatchMode::or_ : RuleConditionMatchMode::and_;
    condition.instances.push_back(this->condition(n, 5, n));
    if (n % 3 == 0) {
        condition.instances.push_back(this->condition(n, 6, n * 5 + 1));
    }
    // The first two action nodes branch from the condition; the later ones follow the second.
    RuleNode* parent = &condition;
    const quint32 actionNodes = 2 + n % 4;
    for (quint32 a = 0; a < actionNodes; ++a) {
        const quint32 part = 10 + a * 3;
        RuleNode node = partNode(n, part, RuleNodeKind::action, QStringLiteral("Step %1").arg(a + 1));
        // Consecutive rules start at different actions, so every kind appears in every position.
        const quint32 first = n * 7 + a * 3;
        node.instances.push_back(action(n, part + 1, first));
        if ((n + a) % 2 == 0) {
            node.instances.push_back(action(n, part + 2, first + 1));
        }
        parent->children.push_back(std::move(node));
        if (a >= 1) {
            parent = &parent->children.back();
        }
    }
    trigger.children.push_back(std::move(condition));
    rule.ruleData = std::move(trigger);
    return rule;
}

RuleFile CatalogueRuleDocuments::document(int ruleCount, int variant) const {
    RuleFile file;
    const int groupCount = std::max(1, ruleCount / 150);
    for (int g = 0; g < groupCount; ++g) {
        RuleGroup group;
        group.id = ruleScopedID(0x100000 + quint32(g), 0);
        group.title = QStringLiteral("Group %1").arg(g);
        group.metadata = {QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC),
                          QDateTime(QDate(2024, 2, 1), QTime(8, 0), Qt::UTC), 50.0 + 100.0 * g};
        file.groups.push_back(group);
    }
    file.rules.reserve(size_t(ruleCount));
    for (int r = 0; r < ruleCount; ++r) {
        AutomationRule made = rule(quint32(r));
        if (r % 3 == 0) {
            made.metadata.groupID = file.groups[size_t(r / 3) % file.groups.size()].id;
            made.metadata.groupOrder = 100.0 * (r / 3 + 1);
        } else {
            made.metadata.rootOrder = 100.0 * (r + 1);
        }
        file.rules.push_back(std::move(made));
    }
    if (variant != 0 && !file.rules.empty()) {
        file.rules.front().title += QStringLiteral(" (edit %1)").arg(variant);
    }
    return file;
}

} // namespace mivo
