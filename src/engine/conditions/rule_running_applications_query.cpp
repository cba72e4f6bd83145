#include "engine/conditions/rule_running_applications_query.h"

#include "model/definitions/parameter_requirements.h"
#include "platform/workspace.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

/// The operand's application when the query can answer for it.
const RuleApplicationReference* answerableApplication(const RuleConditionExpression& expression,
                                                      const RuleVariableDefinition& definition) {
    if (definition.key != RuleRunningApplicationsQuery::key() ||
        expression.comparisonOperator != RuleValueOperator::isRunning || !expression.operand) {
        return nullptr;
    }
    const RuleApplicationReference* application = expression.operand->asApplication();
    if (!application || !application->isSpecified()) {
        return nullptr;
    }
    // Stand-ins for no particular application: nothing running can match them.
    if (application->bundleIdentifier &&
        (*application->bundleIdentifier == RuleApplicationReference::anyApplicationBundleIdentifier() ||
         *application->bundleIdentifier == openURLDefaultApplicationBundleIdentifier())) {
        return nullptr;
    }
    return application;
}

bool equalsPresent(const std::optional<QString>& property, const QString& wanted) {
    return property && *property == wanted;
}

/// The operand's most specific non-empty property decides alone; an operand without one
/// matches nothing.
bool matches(const RunningApplication& running, const RuleApplicationReference& wanted) {
    if (wanted.bundleIdentifier && !wanted.bundleIdentifier->isEmpty()) {
        return equalsPresent(running.bundleIdentifier, *wanted.bundleIdentifier);
    }
    if (wanted.path && !wanted.path->isEmpty()) {
        return equalsPresent(running.bundlePath, *wanted.path);
    }
    if (wanted.name && !wanted.name->isEmpty()) {
        return equalsPresent(running.localizedName, *wanted.name);
    }
    return false;
}

} // namespace

RuleRunningApplicationsQuery::RuleRunningApplicationsQuery(const Workspace& workspace)
    : m_workspace(workspace) {}

QCoro::Task<RuleConditionEvaluationDetails>
RuleRunningApplicationsQuery::evaluate(RuleConditionExpression expression, RuleVariableDefinition definition,
                                       RuleConditionResolutionTrace trace) const {
    const RuleApplicationReference* application = answerableApplication(expression, definition);
    if (!application) {
        co_return RuleConditionEvaluationDetails::invalidConditionOnlyQuery(std::move(trace));
    }
    // The workspace answers from memory on this thread: nothing to wait for.
    qint64 count = 0;
    for (const RunningApplication& running : m_workspace.runningApplications()) {
        count += matches(running, *application) ? 1 : 0;
    }
    const bool passed = count > 0;
    trace.push_back(RuleLoggerLoggedValue::object({
        {u"step"_s, RuleLoggerLoggedValue::string(u"evaluateApplicationRunningState"_s)},
        {u"status"_s, RuleLoggerLoggedValue::string(u"evaluated"_s)},
        {u"matchingProcessCount"_s, RuleLoggerLoggedValue::integer(count)},
        {u"passed"_s, RuleLoggerLoggedValue::boolean(passed)},
    }));
    RuleConditionEvaluationDetails details;
    details.passed = passed;
    details.actualValue = RuleComponentValue::boolean(passed);
    if (!passed) {
        details.failureReason = u"comparison_failed"_s;
    }
    details.resolutionTrace = std::move(trace);
    co_return details;
}

} // namespace mivo
