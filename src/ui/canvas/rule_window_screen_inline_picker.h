#pragma once

#include "model/schema/value_formatting.h"

namespace mivo {

class Screens;

/// The screen picker of window parameters. So far only what the flow canvas needs of it: the
/// display context that names the connected screens in node previews. The picker itself comes
/// with the window screen editors, which reuse this.
class RuleWindowScreenInlinePicker final {
public:
    /// Every connected screen under its name (a screen's name is also its identifier), with no
    /// rule titles and no current rule. Read anew at each call; no screens while they are unknown.
    static RuleValueDisplayContext screenDisplayContext(const Screens& screens);
};

} // namespace mivo
