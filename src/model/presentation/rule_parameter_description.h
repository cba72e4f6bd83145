#pragma once

#include "model/definitions/rule_component_kind.h"
#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/presentation/rule_component_description.h"
#include "model/presentation/value_renderers.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace mivo {

/// Whether a parameter's stored value among an instance's values counts as configured (the
/// document model's completeness rule).
using RuleConfiguredValueCheck = std::function<bool(const RuleComponentValue::Dictionary& values,
                                                    const RuleParameterDefinition& parameter)>;

/// What a sentence is rendered against: the variables the node sees, the names of screens and
/// rules, the completeness rule, and whether user content is hidden (for the execution log).
struct RuleSentenceContext {
    const RuleVariableLookup& scope;
    const RuleValueDisplayContext& displayContext;
    RuleConfiguredValueCheck hasConfiguredValue;
    bool redactsText = false;
};

/// One parameter slot of a sentence, rendered by the parameter's display.
RuleRenderedParameter parameterDescription(const RuleParameterDefinition& parameter,
                                           const RuleComponentInstance& instance,
                                           const QList<RuleParameterDefinition>& parameters,
                                           const RuleSentenceContext& context);

/// The instance as one line of plain text: the segments' words and the parameters' texts,
/// single spaces except before closing punctuation. None when nothing is left.
std::optional<QString> descriptionPlainText(const RuleComponentInstance& instance,
                                            const QList<RuleParameterDefinition>& parameters,
                                            const QList<RuleComponentDescriptionSegment>& segments,
                                            const RuleSentenceContext& context);

} // namespace mivo
