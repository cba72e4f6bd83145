#pragma once

#include "model/presentation/rule_component_description.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "ui/controls/rule_component_sentence_flow_layout.h"
#include "ui/value_editing/rule_component_inline_editor_part.h"

#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// The description parts of a sentence: each text segment cut into words, each parameter
/// segment one `parameter` part.
QList<RuleComponentDescriptionPart> descriptionParts(const QList<RuleComponentDescriptionSegment>& segments);

/// The parts of a component's sentence: its words, and for each parameter the run that
/// `inlineEditorParts` gives through `context`. Built again after every change.
QList<RuleComponentInlineEditorPart> sentenceParts(const RuleComponentEditorPresentationContext& context);

/// Whether some part is neither a word nor a line break.
bool hasEditableParts(const QList<RuleComponentInlineEditorPart>& parts);

/// What a sentence without editable parts shows: the words and tag titles of the description,
/// joined by single spaces; parameters add nothing.
QString plainSentenceText(const QList<RuleComponentDescriptionSegment>& segments);

/// The analytics context the control of `part` reads: the environment's context naming the
/// part's parameter and its control type; words and line breaks get the environment's unchanged.
std::optional<ComponentEditorAnalyticsContext>
partAnalyticsContext(const RuleComponentInlineEditorPart& part,
                     const std::optional<ComponentEditorAnalyticsContext>& environment);

/// The flow flags of a part: a word of closing punctuation joins the part before it, a word
/// ending in ":" the part after it; a line break opens a row and joins the part after it.
RuleComponentSentencePieceFlags sentencePieceFlags(const RuleComponentInlineEditorPart& part);

} // namespace mivo
