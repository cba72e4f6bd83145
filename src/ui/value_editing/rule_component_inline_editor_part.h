#pragma once

#include "model/definitions/rule_parameter_definition.h"
#include "model/schema/rule_value_schema.h"
#include "ui/controls/rule_region_fixed_unit.h"
#include "ui/value_editing/rule_component_parameter_bindings.h"
#include "ui/value_editing/rule_inline_variant_value_collection.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// The fragment of a capture target that one sentence part edits.
enum class RuleCaptureTargetEditorFragment { kind, screen, screenMode, variable, regionPosition, regionSize };
/// The fragment of a point target that one sentence part edits.
enum class RulePointTargetEditorFragment { target, coordinates };
/// The editor an image-source part shows.
enum class RuleImageSourceEditorFragment { source, selection, nameFilter, typeFilter };

/// One part of a component's sentence: a word, a whole parameter, one value of a laid-out
/// schedule, or one fragment or list item of a composite parameter. A plain value with no
/// bindings; the sentence knows a part by its position.
struct RuleComponentInlineEditorPart {
    enum class Kind {
        text,
        component,
        inlineValue,
        numberConditionOperator,
        numberConditionValue,
        textCompositionItem,
        textCompositionAdd,
        applicationListItem,
        applicationListAdd,
        keyboardInputItem,
        keyboardInputAdd,
        scriptSourceMode,
        scriptSourceValue,
        captureTarget,
        pointTarget,
        imageSource,
        fileResource,
        openApplication,
        regionPosition,
        regionSize,
        lineBreak,
    };

    Kind kind = Kind::text;
    /// The word of a `text` part.
    QString text;
    /// Every case but `text` and `lineBreak`.
    std::optional<RuleParameterDefinition> parameter;
    /// `inlineValue`.
    std::optional<double> preferredWidth;
    /// `numberConditionValue`.
    std::optional<RuleValueField> field;
    /// The item of the list cases.
    int index = 0;
    RuleCaptureTargetEditorFragment captureFragment = RuleCaptureTargetEditorFragment::kind;
    RulePointTargetEditorFragment pointFragment = RulePointTargetEditorFragment::target;
    RuleImageSourceEditorFragment imageFragment = RuleImageSourceEditorFragment::source;
    RuleRegionFixedUnit fixedUnit = RuleRegionFixedUnit::pixels;

    static RuleComponentInlineEditorPart word(QString text);
    static RuleComponentInlineEditorPart of(Kind kind, const RuleParameterDefinition& parameter,
                                            int index = 0);
    static RuleComponentInlineEditorPart lineBreak();

    friend bool operator==(const RuleComponentInlineEditorPart&,
                           const RuleComponentInlineEditorPart&) = default;
};

/// The run of parts of one parameter, by the display of its schema. Reads the value once, through
/// the context, so the run is built again after every edit.
QList<RuleComponentInlineEditorPart> inlineEditorParts(const RuleParameterDefinition& parameter,
                                                       const RuleComponentEditorPresentationContext& context);

/// The items of a list-valued application parameter: the schema's cardinality, an empty
/// reference as the default item, no maximum, the parameter's minimum (at least 0).
RuleInlineVariantValueCollection
applicationListCollection(const RuleParameterDefinition& parameter,
                          const RuleComponentEditorPresentationContext& context);
/// The pieces of a text composition: an empty custom text as the default item, no maximum.
RuleInlineVariantValueCollection textCompositionCollection(const RuleParameterDefinition& parameter,
                                                           const RuleValueBinding& value,
                                                           qint64 minimumItemCount);

/// The item list of a list-valued application parameter: an item part per shown item, after the
/// parameter's prefix, and an add part while the list can grow.
QList<RuleComponentInlineEditorPart>
applicationListParts(const RuleParameterDefinition& parameter,
                     const RuleComponentEditorPresentationContext& context);
/// The same for a text composition; the minimum is the parameter's own when `usesOwnMinimum`.
QList<RuleComponentInlineEditorPart>
textCompositionParts(const RuleParameterDefinition& parameter,
                     const RuleComponentEditorPresentationContext& context, qint64 minimumItemCount,
                     bool usesOwnMinimum);
/// A date-and-time schedule laid out from the template of its repeat mode: its words, and an
/// `inlineValue` part per field that the component has.
QList<RuleComponentInlineEditorPart>
scheduleDateTimeInlineParts(const RuleParameterDefinition& parameter,
                            const RuleComponentEditorPresentationContext& context);
/// "from the", "starting from the top-left at" or, for a mode the program does not know,
/// "with position".
QString regionPositionLeadPhrase(const RuleComponentValue& value);

} // namespace mivo
