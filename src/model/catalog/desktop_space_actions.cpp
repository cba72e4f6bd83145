#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

/// A desktop counted from 1 on the active display; no upper bound, since desktops come and go.
RuleParameterDefinition desktopNumberParameter() {
    return definedParameter(u"desktopNumber"_s, u"Desktop Number"_s, RuleValueSchema::positiveCount(), true);
}

} // namespace

void appendDesktopSpaceActions(QList<RuleComponentDefinition>& definitions) {
    const RuleComponentCategory desktops = RuleCategories::desktops();
    const QList<RuleSystemPermissionRequirement> accessibility{
        RuleSystemPermissionRequirement::accessibility};
    definitions.append(definedAction(
        desktops, 3,
        {ActionKeys::desktopToggleShowingDesktop,
         u"Show or Hide Desktop"_s,
         u"Show the desktop, or restore the previous window layout when the desktop is already visible."_s,
         u"Show or hide the desktop"_s,
         {u"desktop"_s, u"space"_s, u"spaces"_s, u"show"_s, u"hide"_s, u"windows"_s}},
        {}, accessibility));
    definitions.append(definedAction(
        desktops, 2,
        {ActionKeys::desktopToggleMissionControl,
         u"Show or Hide Mission Control"_s,
         u"Show Mission Control, or hide it when it is already visible."_s,
         u"Show or hide Mission Control"_s,
         {u"mission control"_s, u"desktop"_s, u"space"_s, u"spaces"_s, u"overview"_s, u"expose"_s}}));
    definitions.append(definedAction(
        desktops, 1,
        {ActionKeys::desktopSwitchSpace,
         u"Switch to Desktop"_s,
         u"Switch to a numbered Desktop (Space) on the active display. Mission Control appears briefly."_s,
         u"Switch to Desktop {desktopNumber}"_s,
         {u"desktop"_s, u"space"_s, u"spaces"_s, u"switch"_s, u"change"_s}},
        {desktopNumberParameter()}, accessibility));
    definitions.append(definedAction(
        desktops, 4,
        {ActionKeys::desktopCreateSpace,
         u"Create Desktop"_s,
         u"Create a Desktop (Space) at the end of the active display without switching to it. Mission Control appears briefly."_s,
         u"Create a Desktop"_s,
         {u"desktop"_s, u"space"_s, u"spaces"_s, u"create"_s, u"add"_s}},
        {}, accessibility));
    definitions.append(definedAction(
        desktops, 5,
        {ActionKeys::desktopRemoveSpace,
         u"Remove Desktop"_s,
         u"Remove a numbered Desktop (Space) from the active display. The window manager moves its windows to another Desktop (Space)."_s,
         u"Remove Desktop {desktopNumber}"_s,
         {u"desktop"_s, u"space"_s, u"spaces"_s, u"remove"_s, u"delete"_s}},
        {desktopNumberParameter()}, accessibility));
}

} // namespace mivo
