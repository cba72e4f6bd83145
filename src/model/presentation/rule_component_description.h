#pragma once

#include "model/definitions/rule_component_definition.h"
#include "model/definitions/rule_component_kind.h"
#include "model/definitions/rule_parameter_definition.h"
#include "shared/rule_system_permission_requirement.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <variant>

// The vocabulary of component sentences: the skeleton a definition's summary template gives,
// the rendered parts of a configured instance, and the joining rule that turns parts into one
// line of plain text. Everything here is a plain value, rebuilt on every render.

namespace mivo {

/// One element of a sentence skeleton: literal words or a slot for a parameter's value.
struct RuleComponentDescriptionSegment {
    std::variant<QString, RuleParameterDefinition> content;

    static RuleComponentDescriptionSegment text(QString text) { return {std::move(text)}; }
    static RuleComponentDescriptionSegment parameter(RuleParameterDefinition parameter) {
        return {std::move(parameter)};
    }
    const QString* asText() const { return std::get_if<QString>(&content); }
    const RuleParameterDefinition* asParameter() const {
        return std::get_if<RuleParameterDefinition>(&content);
    }

    /// "text:" + text or "parameter:" + id; keys lists in the interface.
    QString identity() const;

    /// The text segments, each trimmed, counted without the parameter segments; "" for an index
    /// out of range. Custom editors put pieces 0 and 1 around their own controls.
    static QString textPiece(qsizetype index, const QList<RuleComponentDescriptionSegment>& segments);

    friend bool operator==(const RuleComponentDescriptionSegment&,
                           const RuleComponentDescriptionSegment&) = default;
};

/// One element of a parsed summary template.
struct RuleSentenceTemplateSegment {
    enum class Kind { text, component };
    Kind kind = Kind::text;
    /// The trimmed words, or the name written inside the braces (not trimmed).
    QString value;

    /// None for an empty template, a "{" without a closing "}", an empty name, a name outside
    /// `allowedNames` (when given) or a template that holds nothing but white space. Text
    /// around placeholders is trimmed: the joining rule puts the spaces back.
    static std::optional<QList<RuleSentenceTemplateSegment>>
    parse(const QString& text, const std::optional<QSet<QString>>& allowedNames = std::nullopt);

    friend bool operator==(const RuleSentenceTemplateSegment&, const RuleSentenceTemplateSegment&) = default;
};

/// One rendered piece of a configured component's sentence.
struct RuleComponentDescriptionPart {
    enum class Kind { text, parameter, tag, unsupportedTag, variableTag };
    Kind kind = Kind::text;
    /// The words of a `text` part, or the title of a tag.
    QString title;
    /// Only for `parameter`.
    std::optional<RuleParameterDefinition> parameter;
    /// `tag` and `variableTag`: false shows a placeholder still to be filled or fixed.
    bool isConfigured = false;
    /// `variableTag`: the variable no longer exists in the rule or does not fit.
    bool isUnavailable = false;
    /// `unsupportedTag`: the explanation shown on hover.
    QString help;
    std::optional<QString> unavailableHelp;
    /// When the variable has a value.
    std::optional<QString> availabilityHelp;
    /// Range or unit information.
    std::optional<QString> infoHelp;

    static RuleComponentDescriptionPart text(QString text);
    static RuleComponentDescriptionPart parameterSlot(RuleParameterDefinition parameter);
    static RuleComponentDescriptionPart tag(QString title, bool isConfigured);
    static RuleComponentDescriptionPart unsupportedTag(QString title, QString help);
    static RuleComponentDescriptionPart variableTag(QString title, bool isConfigured, bool isUnavailable,
                                                    std::optional<QString> unavailableHelp = std::nullopt,
                                                    std::optional<QString> availabilityHelp = std::nullopt,
                                                    std::optional<QString> infoHelp = std::nullopt);

    /// The parts' pieces joined with single spaces, except that a piece made only of closing
    /// punctuation follows the text before it directly. An empty piece still adds its space.
    static QString plainText(const QList<RuleComponentDescriptionPart>& parts);

    friend bool operator==(const RuleComponentDescriptionPart&,
                           const RuleComponentDescriptionPart&) = default;
};

/// What the presentation needs of a component definition.
struct RuleComponentPresentationDescriptor {
    RuleComponentKind kind = RuleComponentKind::trigger;
    /// Localised.
    QString title;
    QList<RuleParameterDefinition> parameters;
    QList<RuleComponentDescriptionSegment> segments;
    QList<RuleSystemPermissionRequirement> requiredPermissions;

    friend bool operator==(const RuleComponentPresentationDescriptor&,
                           const RuleComponentPresentationDescriptor&) = default;
};

/// The preview of a configured component on a node card.
struct RuleComponentConfiguredPreviewPresentation {
    QList<RuleComponentDescriptionPart> parts;
    /// The instance passes its validation.
    bool isConfigured = false;
    /// Shown before the parts, for conditions whose variable has a value only in some runs.
    std::optional<QString> leadingAvailabilityHelp;

    friend bool operator==(const RuleComponentConfiguredPreviewPresentation&,
                           const RuleComponentConfiguredPreviewPresentation&) = default;
};

/// What a node card shows for one instance: a sentence, or one line of text for a component
/// that cannot be shown as one (unknown, unsupported, deprecated, or a condition whose
/// variable is gone).
struct RuleComponentPreviewPresentation {
    struct Text {
        QString text;
        bool isConfigured = false;
        std::optional<QString> leadingUnavailableHelp;
        friend bool operator==(const Text&, const Text&) = default;
    };
    std::variant<RuleComponentConfiguredPreviewPresentation, Text> content;

    friend bool operator==(const RuleComponentPreviewPresentation&,
                           const RuleComponentPreviewPresentation&) = default;
};

/// The sentence skeleton of a definition: its summary template in the current language (the
/// English one when the translation's placeholders differ), else the description; never empty.
QList<RuleComponentDescriptionSegment> summarySegments(const RuleComponentDefinition& definition);

/// The template against the definition's parameters; none when it does not parse or names a
/// placeholder that is not a parameter.
std::optional<QList<RuleComponentDescriptionSegment>>
summaryTemplateSegments(const RuleComponentDefinition& definition, const QString& summaryTemplate);

/// The localised description, trimmed, or "Configure this {kind}" when that is empty.
QString summaryFallbackText(const RuleComponentDefinition& definition);

/// The word shown for a value of the schema when nothing more specific can be shown.
QString placeholderText(const RuleValueSchema& schema);

/// The text of "value.redacted" ("Redacted"), which stands for user content in logs.
QString redactedValueText();

/// The parameter's title in the current language.
QString localizedParameterTitle(const RuleParameterDefinition& parameter);

} // namespace mivo
