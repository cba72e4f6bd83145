#include "actions/feedback/feedback_text_parameters.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_text_composition_resolution.h"

#include <QTextBoundaryFinder>

namespace mivo {

std::vector<RuleTextFragment> readTextCompositionParameter(const RuleTypedConfiguration& configuration,
                                                           const QString& parameterID,
                                                           bool allowsMultipleFragments,
                                                           const RuleComponentKey& componentKey) {
    const RuleComponentValue* value = configuration.value(parameterID);
    if (value == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey, parameterID);
    }
    std::vector<RuleTextFragment> fragments = RuleTextComposition::fromComponentValue(*value).fragments;
    if (fragments.empty() || (!allowsMultipleFragments && fragments.size() != 1)) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey, parameterID);
    }
    for (const RuleTextFragment& fragment : fragments) {
        if (!fragment.isConfigured()) {
            throw RuleActionExecutionError::missingRequiredParameter(componentKey, parameterID);
        }
    }
    return fragments;
}

bool readBooleanParameter(const RuleTypedConfiguration& configuration, const QString& parameterID,
                          const RuleComponentKey& componentKey) {
    const RuleComponentValue* value = configuration.value(parameterID);
    const bool* flag = value != nullptr ? value->asBoolean() : nullptr;
    if (flag == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey, parameterID);
    }
    return *flag;
}

QCoro::Task<QString> resolveFeedbackText(std::vector<RuleTextFragment> fragments, RuleActionContext context) {
    auto resolving = resolveTextComposition(RuleTextComposition{std::move(fragments)}, std::move(context));
    co_return joinedText(co_await std::move(resolving));
}

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

} // namespace mivo
