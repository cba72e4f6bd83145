#pragma once

#include "model/configurations/rule_region_configuration.h"
#include "model/presentation/value_renderers.h"

#include <QString>
#include <optional>

// Renderers of composite values whose sentence is more than one token: the content of a
// panel, a list of applications, keystrokes and texts, and window, capture and point targets.

namespace mivo {

/// The text or image a panel shows.
RuleRenderedParameter showContentDescription(const RuleComponentValue& value, const RuleVariableLookup& scope,
                                             bool redactsText);

/// The specified applications as tags, after the parameter's prefix; nothing at all when none
/// is specified.
RuleRenderedParameter applicationListDescription(const RuleComponentValue& value,
                                                 const QString& parameterTitle,
                                                 const std::optional<QString>& configuredValuePrefix);

/// One tag per keystroke or text, joined by " then " in the plain text.
RuleRenderedParameter keyboardInputDescription(const RuleComponentValue& value, bool redactsText);

QList<RuleComponentDescriptionPart> windowTargetDescription(const RuleComponentValue& value,
                                                            const RuleVariableLookup& scope);

/// `isConfigured` is the parameter's configured flag, which the kind and mode tokens follow.
QList<RuleComponentDescriptionPart> captureTargetDescription(const RuleComponentValue& value,
                                                             const RuleVariableLookup& scope,
                                                             const RuleValueDisplayContext& context,
                                                             bool isConfigured);

/// The position parts, then the size parts, of a screen region in `unit`.
QList<RuleComponentDescriptionPart> captureRegionParts(const RuleRegionPositionConfiguration& position,
                                                       const RuleRegionSizeConfiguration& size,
                                                       const QString& unit);

RuleRenderedParameter pointTargetDescription(const RuleComponentValue& value, const RuleVariableLookup& scope,
                                             const RuleValueDisplayContext& context);

/// One coordinate: a variable tag, a number (valid when at least 0, and at most 100 for
/// percentages), or the fallback title.
RuleComponentDescriptionPart pointCoordinatePart(const RuleComponentValue& coordinate,
                                                 const QString& fallbackTitle, bool isPercentage,
                                                 const RuleVariableLookup& scope);

} // namespace mivo
