#pragma once

#include "actions/images/rule_screen_region_capture_controller.h"
#include "model/schema/value_formatting.h"
#include "ui/controls/rule_inline_enum_picker.h"
#include "ui/value_editing/rule_component_value_projections.h"
#include "widgets/controls/floating_context_menu_item.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace mivo {

class Screens;

/// What the screen picker's menu form offers above the screens: "Capture Area…", which hands a
/// dragged area to `onManualCapture`, and, when given, "Capture on Run…".
struct RuleWindowScreenCaptureCommands {
    std::function<void(const RuleScreenRegionSelection&)> onManualCapture;
    std::function<void()> onCaptureOnRun;
    RuleScreenRegionCapturePurpose capturePurpose = RuleScreenRegionCapturePurpose::screenshot;
};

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

    /// The menu form's commands and a separator. "Capture Area…" needs the region capture and
    /// is left out without one.
    static QList<FloatingContextMenuItem>
    captureCommandItems(const RuleWindowScreenCaptureCommands& commands,
                        RuleScreenRegionCaptureController* regionCapture);
    /// The menu form: the commands, then one entry per screen writing its identifier.
    static QList<FloatingContextMenuItem> menuItems(const RuleValueBinding& value,
                                                    const QList<RuleValueMenuOption>& screenOptions,
                                                    const RuleWindowScreenCaptureCommands& commands,
                                                    RuleScreenRegionCaptureController* regionCapture);
    /// Whether the menu form's title shows a choice: any identifier stored, connected or not.
    static bool showsSelection(const RuleComponentValue& value);
    /// Lets the user drag an area now and hands it on; a cancelled or failed capture does
    /// nothing and shows nothing.
    static QCoro::Task<void>
    captureArea(RuleScreenRegionCaptureController& controller, RuleScreenRegionCapturePurpose purpose,
                std::function<void(const RuleScreenRegionSelection&)> onManualCapture);
};

} // namespace mivo
