#pragma once

#include "engine/actions/rule_action_handler.h"
#include "model/configurations/rule_text_composition.h"

#include <vector>

namespace mivo {

/// The configured fragments of a title or message parameter, in stored order. A missing value,
/// no fragments, more than one where one is allowed, or an unconfigured fragment throws
/// RuleActionExecutionError `missingRequiredParameter` for `parameterID`.
std::vector<RuleTextFragment> readTextCompositionParameter(const RuleTypedConfiguration& configuration,
                                                           const QString& parameterID,
                                                           bool allowsMultipleFragments,
                                                           const RuleComponentKey& componentKey);

/// A stored Boolean; anything else, absent included, throws `missingRequiredParameter`.
bool readBooleanParameter(const RuleTypedConfiguration& configuration, const QString& parameterID,
                          const RuleComponentKey& componentKey);

/// The fragments resolved and joined with no separator; resolution errors pass unchanged.
QCoro::Task<QString> resolveFeedbackText(std::vector<RuleTextFragment> fragments, RuleActionContext context);

/// Length in user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString& text);

} // namespace mivo
