#include "model/catalog/application_window_triggers.h"

#include "model/catalog/definition_conventions.h"
#include "model/catalog/trigger_definitions.h"
#include "model/catalog/trigger_keys.h"

namespace mivo {

RuleParameterDefinition triggerApplicationParameter() {
    return definedParameter(QStringLiteral("application"), QStringLiteral("Application"),
                            RuleValueSchema::application(), true);
}

namespace {

using Permission = RuleSystemPermissionRequirement;

RuleComponentDefinition applicationWindowTrigger(qint64 sortOrder, const RuleDefinitionTexts& texts,
                                                 QList<Permission> permissions, bool narrowedToApplication) {
    RuleComponentDefinition definition = definedComponent(
        RuleComponentKind::trigger, RuleCategories::applicationAndWindow(), sortOrder, texts);
    definition.requiredPermissions = std::move(permissions);
    if (narrowedToApplication) {
        definition.parameters = {triggerApplicationParameter()};
    }
    return definition;
}

} // namespace

void appendApplicationWindowTriggers(QList<RuleComponentDefinition>& definitions) {
    definitions.append(applicationWindowTrigger(
        1,
        {TriggerKeys::appActivate,
         QStringLiteral("Application Became Frontmost"),
         QStringLiteral("Runs when an application becomes frontmost."),
         QStringLiteral("{application} becomes frontmost."),
         {QStringLiteral("app"), QStringLiteral("application"), QStringLiteral("activate"),
          QStringLiteral("frontmost"), QStringLiteral("focus")}},
        {}, true));
    definitions.append(applicationWindowTrigger(
        4,
        {TriggerKeys::appDeactivate,
         QStringLiteral("Application Stopped Being Frontmost"),
         QStringLiteral("Runs when an application is no longer frontmost."),
         QStringLiteral("{application} is no longer frontmost."),
         {QStringLiteral("app"), QStringLiteral("application"), QStringLiteral("deactivate"),
          QStringLiteral("background"), QStringLiteral("frontmost")}},
        {}, true));
    definitions.append(applicationWindowTrigger(2,
                                                {TriggerKeys::appLaunch,
                                                 QStringLiteral("Application Launched"),
                                                 QStringLiteral("Runs when an application launches."),
                                                 QStringLiteral("{application} launches."),
                                                 {QStringLiteral("app"), QStringLiteral("application"),
                                                  QStringLiteral("launch"), QStringLiteral("opened")}},
                                                {}, true));
    definitions.append(applicationWindowTrigger(
        3,
        {TriggerKeys::appQuit,
         QStringLiteral("Application Quit"),
         QStringLiteral("Runs when an application quits."),
         QStringLiteral("{application} quits."),
         {QStringLiteral("app"), QStringLiteral("application"), QStringLiteral("quit"),
          QStringLiteral("closed"), QStringLiteral("terminated")}},
        {}, true));
    definitions.append(applicationWindowTrigger(
        5,
        {TriggerKeys::frontmostApplicationChanged,
         QStringLiteral("Frontmost Application Changed"),
         QStringLiteral("Runs when the frontmost application changes."),
         QStringLiteral("The frontmost application changes."),
         {QStringLiteral("app"), QStringLiteral("application"), QStringLiteral("frontmost"),
          QStringLiteral("changed"), QStringLiteral("switch")}},
        {}, false));
    definitions.append(
        applicationWindowTrigger(9,
                                 {TriggerKeys::focusedWindowTitleChanged,
                                  QStringLiteral("Focused Window Title Changed"),
                                  QStringLiteral("Runs when the focused window's title changes."),
                                  QStringLiteral("The focused window's title changes."),
                                  {QStringLiteral("window"), QStringLiteral("title"),
                                   QStringLiteral("focused"), QStringLiteral("changed")}},
                                 {Permission::accessibility, Permission::screenRecording}, false));
    definitions.append(
        applicationWindowTrigger(7,
                                 {TriggerKeys::windowCreated,
                                  QStringLiteral("Window Created"),
                                  QStringLiteral("Runs when an application creates a new window."),
                                  QStringLiteral("{application} creates a window."),
                                  {QStringLiteral("window"), QStringLiteral("created"), QStringLiteral("new"),
                                   QStringLiteral("opened"), QStringLiteral("application")}},
                                 {Permission::accessibility}, true));
    definitions.append(applicationWindowTrigger(8,
                                                {TriggerKeys::windowClosed,
                                                 QStringLiteral("Window Closed"),
                                                 QStringLiteral("Runs when an application closes a window."),
                                                 QStringLiteral("{application} closes a window."),
                                                 {QStringLiteral("window"), QStringLiteral("closed"),
                                                  QStringLiteral("quit"), QStringLiteral("application")}},
                                                {Permission::accessibility}, true));
    definitions.append(applicationWindowTrigger(
        10,
        {TriggerKeys::windowMinimized,
         QStringLiteral("Window Minimized"),
         QStringLiteral("Runs when an application minimizes a window."),
         QStringLiteral("{application} minimizes a window."),
         {QStringLiteral("window"), QStringLiteral("minimized"), QStringLiteral("miniaturized"),
          QStringLiteral("dock"), QStringLiteral("application")}},
        {Permission::accessibility}, true));
    definitions.append(
        applicationWindowTrigger(6,
                                 {TriggerKeys::focusedWindowChanged,
                                  QStringLiteral("Focused Window Changed"),
                                  QStringLiteral("Runs when a different window becomes focused."),
                                  QStringLiteral("A different window becomes focused."),
                                  {QStringLiteral("window"), QStringLiteral("focus"),
                                   QStringLiteral("frontmost"), QStringLiteral("active")}},
                                 {Permission::accessibility}, false));
    definitions.append(applicationWindowTrigger(
        11,
        {TriggerKeys::focusedWindowMovedOrResized,
         QStringLiteral("Focused Window Moved or Resized"),
         QStringLiteral("Runs when the focused window moves or resizes."),
         QStringLiteral("The focused window moves or resizes."),
         {QStringLiteral("window"), QStringLiteral("frame"), QStringLiteral("position"),
          QStringLiteral("size"), QStringLiteral("focused"), QStringLiteral("changed")}},
        {Permission::accessibility}, false));
}

} // namespace mivo
