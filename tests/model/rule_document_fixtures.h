#pragma once

#include "model/document/automation_rule.h"
#include "model/document/rule_group.h"

#include <QUuid>

namespace mivo::test {

/// A fixed identifier whose text sorts by `n`: "00000000-0000-0000-0000-0000000000NN".
inline QUuid uuid(int n) {
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline QDateTime at(int secondsAfter2024 = 0) {
    return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC).addSecs(secondsAfter2024);
}

inline RuleNode node(int id, RuleNodeKind kind, std::vector<RuleNode> children = {}) {
    RuleNode result;
    result.id = uuid(id);
    result.kind = kind;
    result.title = storedString(kind);
    result.children = std::move(children);
    return result;
}

inline RuleNode action(int id, std::vector<RuleNode> children = {}) {
    return node(id, RuleNodeKind::action, std::move(children));
}

inline RuleNode condition(int id, std::vector<RuleNode> children = {}) {
    return node(id, RuleNodeKind::condition, std::move(children));
}

inline RuleNode trigger(int id, std::vector<RuleNode> children = {}) {
    return node(id, RuleNodeKind::trigger, std::move(children));
}

inline AutomationRule rule(int id, RuleNode root = trigger(900)) {
    AutomationRule result;
    result.id = uuid(id);
    result.title = QStringLiteral("Rule %1").arg(id);
    result.ruleData = std::move(root);
    result.metadata.createdAt = at();
    result.metadata.updatedAt = at();
    return result;
}

inline RuleGroup group(int id, double rootOrder = 0) {
    RuleGroup result;
    result.id = uuid(id);
    result.title = QStringLiteral("Group %1").arg(id);
    result.metadata = {at(), at(), rootOrder};
    return result;
}

} // namespace mivo::test
