#include "model/presentation/rule_spatial_window_target_presentation.h"

#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/variable_resolution.h"
#include "model/presentation/rule_variable_scope.h"
#include "shared/localization.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

std::optional<RuleAvailableVariable> windowVariable(const RuleVariableReference& reference,
                                                    const RuleVariableScope& scope) {
    const RuleValueSchema& window = RuleValueSchema::window();
    if (auto scoped = scope.scopedVariable(reference); scoped && scoped->variable.schema == window) {
        return std::move(scoped->variable);
    }
    if (reference.source != RuleVariableReference::Source::common) {
        return std::nullopt;
    }
    for (const RuleVariableDefinition& definition : commonVariableDefinitions()) {
        if (definition.key == reference.key && definition.schema == window) {
            return RuleAvailableVariable::fromDefinition(definition, RuleVariableReference::Source::common);
        }
    }
    return std::nullopt;
}

} // namespace

RuleSpatialWindowTargetPresentation
RuleSpatialWindowTargetPresentation::resolve(const std::optional<RuleVariableReference>& reference,
                                             const RuleVariableScope& scope) {
    RuleSpatialWindowTargetPresentation presentation;
    if (!reference) {
        presentation.title = u"Window"_s;
        return presentation;
    }
    const auto variable = windowVariable(*reference, scope);
    presentation.isConfigured = variable.has_value();
    presentation.isUnavailable = !variable;
    if (variable) {
        presentation.title = variable->title;
    } else {
        presentation.title = localizedVariableTitle(*reference);
        presentation.unavailableHelp = localizedAppStringWithBoldArguments(
            u"variable.unavailable-reference-help"_s, u"{variable} is unavailable. Replace or remove it."_s,
            {{u"variable"_s, presentation.title}});
    }
    presentation.availabilityHelp = scope.availabilityHelp(*reference);
    return presentation;
}

} // namespace mivo
