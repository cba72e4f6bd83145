#pragma once

#include "model/document/automation_rule.h"
#include "model/document/rule_group.h"
#include "ui/component_views/app_links.h"
#include "ui/component_views/rule_system_permission_requirement_view.h"
#include "ui/value_editing/rule_inline_part_slot.h"

#include <QMetaObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace mivo {

class ApplicationIconCache;
class Clipboard;
class Clock;
class RuleComponentCatalog;
class RuleStore;
class Settings;
class Workspace;

/// The rules and groups the control-rule editor lists, and how it hears of their changes.
struct RuleListSource {
    std::function<std::vector<AutomationRule>()> rules;
    std::function<std::vector<RuleGroup>()> groups;
    /// Calls `onChange` (in `context`'s lifetime) after every change; returns the connection.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)> subscribe;

    /// The rule with `id`, if listed (whatever its group).
    std::optional<AutomationRule> rule(const QUuid& id) const;
};

/// The rule store's rules and groups, followed through its change signal.
RuleListSource ruleListSource(RuleStore& store);

/// What the component views need of the application, handed to the root views by their hosts
/// (the node editor and the canvas) and passed down unchanged. Every pointer must outlive the
/// views; `catalog` and `clock` are required, the others may be null where a host has no such
/// service (the views then leave out what needs it: no application icon, no copy, no rules).
struct RuleComponentViewServices {
    const RuleComponentCatalog* catalog = nullptr;
    Clock* clock = nullptr;
    Settings* settings = nullptr;
    const Workspace* workspace = nullptr;
    ApplicationIconCache* icons = nullptr;
    Clipboard* clipboard = nullptr;
    /// How permission notes read and resolve permission states; without a reader the notes
    /// stay empty.
    RuleSystemPermissionServices permissions;
    RuleListSource rules;
    /// The product's home page ("Update Mivo") and what opens it.
    AppLinks links;
    /// What the sentences' controls use: application pickers, recorders, the Shortcut and audio
    /// device pickers. A control whose service is missing is drawn inert.
    RuleInlineControlServices inlineControls;
    /// The absolute path of the `mivo` command, which script snippets call (`commandFilePath()`).
    QString programPath;
};

} // namespace mivo
