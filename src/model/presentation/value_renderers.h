#pragma once

#include "model/document/rule_component_value.h"
#include "model/presentation/rule_component_description.h"
#include "model/presentation/rule_variable_lookup.h"
#include "model/schema/rule_value_schema.h"
#include "model/schema/value_formatting.h"

#include <QList>
#include <QString>
#include <optional>

// Renderers of variable references, sourced numbers, text compositions, plain value previews
// and the rule target, with the text rules the other renderers share. With `redactsText`,
// texts the user typed or chose read "Redacted": the execution log asks for that. A choice from
// a schema's closed list of options is no user content and reads as itself.

namespace mivo {

/// The parts of one rendered parameter and its plain one-line text.
struct RuleRenderedParameter {
    QList<RuleComponentDescriptionPart> parts;
    QString text;
    friend bool operator==(const RuleRenderedParameter&, const RuleRenderedParameter&) = default;
};

/// A text with whether it shows a configured value.
struct RulePreviewText {
    QString text;
    bool isConfigured = false;
    friend bool operator==(const RulePreviewText&, const RulePreviewText&) = default;
};

/// "{variable} is unavailable. Replace or remove it.", the title in bold.
QString unavailableReferenceHelp(const QString& variableTitle);

/// The variable tag of a reference: configured when the scope has the variable (and
/// `accepts`, when given, takes its schema), otherwise unavailable with the help to replace it.
/// The info help comes from `infoHelp` for a found variable.
RuleRenderedParameter
variableReferenceDescription(const RuleVariableReference& reference, const RuleVariableLookup& scope,
                             const RuleVariableInfoHelpProvider& infoHelp = {},
                             const std::function<bool(const RuleValueSchema&)>& accepts = {});

/// A number in the current locale, decimal style with grouping, at most three fraction digits.
QString sentenceNumberText(double number);

/// The number under `key` in `values`, a variable's title when it is bound to one, or the
/// default's text (not configured) when there is nothing usable.
RulePreviewText sourcedNumberText(const QString& key, qint64 defaultValue,
                                  const RuleComponentValue::Dictionary& values,
                                  const RuleVariableLookup& scope);

/// A string collapsed to single spaces and cut to 36 characters ("..." included); the
/// fallback, not configured, for a blank text or another kind of value.
RulePreviewText truncatedPreviewText(const RuleComponentValue& value, const QString& fallback);

/// "Redacted" for a non-empty string, "N values" for a non-empty list of texts, none else.
std::optional<QString> redactedPreviewText(const RuleComponentValue& value);

/// The value as shown in a preview under the schema's display; `isConfigured` is passed through.
/// With `redactsText`, a string naming one of the schema's options still shows that option.
RulePreviewText previewText(const RuleValueSchema& schema, const RuleComponentValue& value,
                            const QString& fallback, bool isConfigured, bool redactsText);

/// Any value type, or the one a variable must hold to go into the text.
using RuleRequiredValueType = std::optional<RuleValueType>;

/// A composed text: a tag per fragment, variable fragments as variable tags.
RuleRenderedParameter textCompositionDescription(const RuleComponentValue& value,
                                                 const RuleVariableLookup& scope, bool redactsText,
                                                 const QString& parameterTitle,
                                                 const std::optional<QString>& prefix,
                                                 const std::optional<QString>& additionalItemPlaceholder,
                                                 RuleRequiredValueType requiredType);

/// The rule a rule-control action targets, by its title in the display context.
RuleRenderedParameter ruleTargetDescription(const RuleComponentValue& value,
                                            const RuleValueDisplayContext& context);

} // namespace mivo
