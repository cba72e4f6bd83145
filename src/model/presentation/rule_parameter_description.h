#pragma once

#include "model/definitions/rule_component_kind.h"
#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/presentation/rule_component_description.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/presentation/value_renderers.h"
#include "shared/rule_shortcut_catalog_snapshot.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace mivo {

class RuleComponentCatalog;

/// Whether a parameter's stored value among an instance's values counts as configured (the
/// document model's completeness rule).
using RuleConfiguredValueCheck = std::function<bool(const RuleComponentValue::Dictionary& values,
                                                    const RuleParameterDefinition& parameter)>;

/// What a sentence is rendered against: the variables the node sees, the names of screens and
/// rules, the completeness rule (the definitions' own when unset), whether user content is
/// hidden (for the execution log), and the user's Shortcuts as last read.
struct RuleSentenceContext {
    const RuleVariableLookup& scope;
    const RuleValueDisplayContext& displayContext;
    RuleConfiguredValueCheck hasConfiguredValue;
    bool redactsText = false;
    RuleShortcutCatalogSnapshot shortcuts{};
};

/// One parameter slot of a sentence, rendered by the parameter's display.
RuleRenderedParameter parameterDescription(const RuleParameterDefinition& parameter,
                                           const RuleComponentInstance& instance,
                                           const QList<RuleParameterDefinition>& parameters,
                                           const RuleSentenceContext& context);

/// The instance as one line of plain text: the segments' words and the parameters' texts,
/// single spaces except before closing punctuation. None when nothing is left. With
/// `dropsTrailingPeriod`, a full stop that ends the last words of the skeleton is left out
/// (a full stop inside a user's value is kept).
std::optional<QString> descriptionPlainText(const RuleComponentInstance& instance,
                                            const QList<RuleParameterDefinition>& parameters,
                                            const QList<RuleComponentDescriptionSegment>& segments,
                                            const RuleSentenceContext& context,
                                            bool dropsTrailingPeriod = false);

/// The variables an instance's sentence names its bound parameters by: the empty scope when no
/// parameter value refers to a variable; the common variables alone without a rule; otherwise
/// the scope of the instance's place in the rule (empty when the instance is not in a node of
/// its kind). Every view that shows the plain sentence's words chooses its scope here.
RuleVariableScope sentenceVariableScope(const RuleComponentInstance& instance, RuleComponentKind kind,
                                        const QList<RuleParameterDefinition>& parameters,
                                        const RuleNode* root, const RuleComponentCatalog& catalog);

/// The instance as one line of plain text within its rule (`root`, or none without one):
/// variables are named by their titles in the instance's scope, or by the catalogue's titles
/// where the scope lacks them, and completeness follows the definitions. The execution log
/// passes `redactsText`.
std::optional<QString> descriptionPlainText(const RuleComponentInstance& instance, RuleComponentKind kind,
                                            const QList<RuleParameterDefinition>& parameters,
                                            const QList<RuleComponentDescriptionSegment>& segments,
                                            const RuleNode* root, const RuleComponentCatalog& catalog,
                                            const RuleValueDisplayContext& displayContext, bool redactsText,
                                            bool dropsTrailingPeriod,
                                            const RuleShortcutCatalogSnapshot& shortcuts = {});

} // namespace mivo
