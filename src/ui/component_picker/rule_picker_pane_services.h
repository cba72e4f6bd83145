#pragma once

#include "ui/component_views/rule_system_permission_requirement_view.h"
#include "widgets/controls/feedback_icon_button.h"

namespace mivo {

class ApplicationIconCache;
class Clock;
class RuleComponentCatalog;
class Settings;
class Workspace;

/// What the node editor's picker panes need of the application. The pointed-to services must
/// outlive the panes; `workspace`, `icons` and `settings` may be null where a pane does without
/// (no application icons, no remembered tab).
struct RulePickerPaneServices {
    Clock* clock = nullptr;
    const RuleComponentCatalog* catalog = nullptr;
    /// The request links' mail address and what opens it (through the workspace).
    SupportEmailLink supportLink;
    RuleSystemPermissionServices permissions;
    Workspace* workspace = nullptr;
    ApplicationIconCache* icons = nullptr;
    Settings* settings = nullptr;
};

} // namespace mivo
