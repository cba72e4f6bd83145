#pragma once

#include "model/definitions/rule_parameter_definition.h"

namespace mivo {

/// A required image taken from a file, the first matching image of a folder or an image
/// variable; a new one names an image file not yet chosen.
RuleParameterDefinition sourceImageParameter(const QString& id);

/// A required screen, area or window to capture; a new one is the whole screen, or the focused
/// window once the kind is switched to window.
RuleParameterDefinition captureTargetParameter(const QString& id);

} // namespace mivo
