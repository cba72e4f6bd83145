#include "model/definitions/rule_component_support_state.h"

#include "model/definitions/component_support_texts.h"
#include "model/definitions/rule_variable_definition.h"
#include "shared/localization.h"

namespace mivo {

RuleComponentSupportState RuleComponentSupportState::of(RuleComponentKind wantedKind,
                                                        const RuleComponentDefinitionsByKey& definitions,
                                                        const RuleComponentInstance& instance) {
    const auto found = definitions.find(instance.key);
    if (found == definitions.end() || found->second.kind != wantedKind) {
        return unknown();
    }
    switch (found->second.availability) {
    case RuleComponentAvailability::available:
        return supported(found->second);
    case RuleComponentAvailability::unsupported:
        return unsupported(found->second);
    case RuleComponentAvailability::deprecated:
        return deprecated(found->second);
    }
    return unknown();
}

QString localizedComponentTitle(const RuleComponentDefinition& definition) {
    return localizedAppString(QStringLiteral("component.%1.title").arg(definition.key.rawValue()),
                              definition.title);
}

std::optional<RuleComponentUnavailablePresentation>
RuleComponentSupportState::unavailablePresentation(RuleComponentKind kind) const {
    std::optional<QString> message = unavailableValidationMessage(kind);
    if (!message) {
        return std::nullopt;
    }
    switch (state) {
    case Case::supported:
        return std::nullopt;
    case Case::unsupported: {
        const QString title = definition ? localizedComponentTitle(*definition) : QString();
        return RuleComponentUnavailablePresentation{unsupportedStatusText(kind),
                                                    title,
                                                    unsupportedPreviewText(kind, title),
                                                    std::move(*message),
                                                    RuleComponentUnavailableDetail::replaceOrRemove,
                                                    definition ? definition->unsupportedReason
                                                               : std::nullopt};
    }
    case Case::deprecated: {
        const QString title = definition ? localizedComponentTitle(*definition) : QString();
        return RuleComponentUnavailablePresentation{deprecatedStatusText(kind),
                                                    title,
                                                    deprecatedPreviewText(kind, title),
                                                    std::move(*message),
                                                    RuleComponentUnavailableDetail::replaceOrRemove,
                                                    std::nullopt};
    }
    case Case::unknown:
        return RuleComponentUnavailablePresentation{unknownComponentTitle(kind),
                                                    std::nullopt,
                                                    unknownComponentTitle(kind),
                                                    std::move(*message),
                                                    RuleComponentUnavailableDetail::updateOrReplace,
                                                    std::nullopt};
    }
    return std::nullopt;
}

std::optional<QString> RuleComponentSupportState::unavailableValidationMessage(RuleComponentKind kind) const {
    switch (state) {
    case Case::supported:
        return std::nullopt;
    case Case::unsupported:
        // The reason, where known, says what to do better than "remove or replace".
        if (definition && definition->unsupportedReason) {
            return *definition->unsupportedReason;
        }
        return unsupportedIncompleteText(definition ? localizedComponentTitle(*definition) : QString());
    case Case::deprecated:
        return unavailableComponentIncompleteMessage(kind, definition ? localizedComponentTitle(*definition)
                                                                      : QString());
    case Case::unknown:
        return unavailableComponentIncompleteMessage(kind, std::nullopt);
    }
    return std::nullopt;
}

RuleComponentUnavailablePresentation
unavailableVariablePresentation(const RuleVariableReference& reference,
                                const RuleVariableDefinition* definition) {
    const QString title =
        definition
            ? localizedAppString(QStringLiteral("variable.%1.title").arg(reference.key), definition->title)
            : reference.key;
    const QString source = reference.source == RuleVariableReference::Source::trigger
                               ? QStringLiteral("trigger")
                               : QStringLiteral("action");
    const PlaceholderArguments arguments{{QStringLiteral("variable"), title}};
    RuleComponentUnavailablePresentation presentation;
    presentation.status = localizedAppStringWithBoldArguments(
        QStringLiteral("condition.unavailable-variable.%1.inline-summary").arg(source),
        QStringLiteral("Invalid Variable {variable} from a deleted %1.").arg(source), arguments);
    presentation.previewText =
        localizedAppStringWithBoldArguments(QStringLiteral("condition.unavailable-variable.preview"),
                                            QStringLiteral("Invalid Variable: {variable}"), arguments);
    presentation.validationMessage = localizedAppStringWithArguments(
        QStringLiteral("condition.unavailable-variable.incomplete"),
        QStringLiteral("Choose another variable or remove \u201c{variable}\u201d."), arguments);
    presentation.detail = RuleComponentUnavailableDetail::replaceOrRemove;
    return presentation;
}

} // namespace mivo
