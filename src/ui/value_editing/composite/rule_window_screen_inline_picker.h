#pragma once

#include "model/schema/value_formatting.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_value_projections.h"

namespace mivo {

class Screens;

/// The screen picker of window parameters: the connected screens, keyed by their identifier
/// (the monitor's name), in the server's order. The stored value is the chosen identifier as a
/// string; a stored screen that is not connected stays stored and shows as "Screen".
class RuleWindowScreenInlinePicker final {
public:
    /// The connected screens as menu options, in the server's order; none while unknown.
    static QList<RuleValueMenuOption> screenOptions(const Screens& screens);
    /// The title of the picker for a stored value: the chosen screen's name, else "Screen".
    static QString selectedScreenTitle(const RuleComponentValue& value,
                                       const QList<RuleValueMenuOption>& screenOptions);
    /// Every connected screen under its name (a screen's name is also its identifier), with no
    /// rule titles and no current rule. Read anew at each call; no screens while they are unknown.
    static RuleValueDisplayContext screenDisplayContext(const Screens& screens);

    /// The enum form: the screens, titled with the selected screen.
    static RuleInlineEnumPickerConfiguration
    pickerConfiguration(const RuleComponentValue& value, const QList<RuleValueMenuOption>& screenOptions);
    /// Reads the stored identifier (empty for any other value); writes the chosen one as a string.
    static ValueBinding<QString> selection(const RuleValueBinding& value);
};

} // namespace mivo
