#pragma once

#include "engine/conditions/rule_condition_only_query.h"

namespace mivo {

class Workspace;

/// Answers "common.running-applications" with the operator `isRunning`: the condition holds
/// when at least one running application of the workspace matches the operand's application.
/// The operand matches by bundle identifier when it has one, else by path, else by localised
/// name, each compared exactly. Placeholders that stand for no particular application (any
/// application, the default application for URLs) are refused. Main thread.
class RuleRunningApplicationsQuery final : public RuleConditionOnlyQuery {
public:
    /// `workspace` must outlive the query.
    explicit RuleRunningApplicationsQuery(const Workspace& workspace);

    static QString key() { return QStringLiteral("common.running-applications"); }

    QString variableKey() const override { return key(); }
    QCoro::Task<RuleConditionEvaluationDetails> evaluate(RuleConditionExpression expression,
                                                         RuleVariableDefinition definition,
                                                         RuleConditionResolutionTrace trace) const override;

private:
    const Workspace& m_workspace;
};

} // namespace mivo
