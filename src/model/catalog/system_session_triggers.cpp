#include "model/catalog/definition_conventions.h"
#include "model/catalog/trigger_definitions.h"
#include "model/catalog/trigger_keys.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

RuleComponentDefinition systemTrigger(qint64 sortOrder, const RuleDefinitionTexts& texts) {
    return definedComponent(RuleComponentKind::trigger, RuleCategories::system(), sortOrder, texts);
}

} // namespace

void appendSystemSessionTriggers(QList<RuleComponentDefinition>& definitions) {
    definitions.append(systemTrigger(1, {TriggerKeys::systemWake,
                                         u"Wake"_s,
                                         u"Runs when the computer wakes from sleep."_s,
                                         u"The computer wakes from sleep."_s,
                                         {u"wake"_s, u"sleep"_s, u"system"_s}}));
    definitions.append(systemTrigger(2, {TriggerKeys::systemSleep,
                                         u"Sleep"_s,
                                         u"Runs when the computer is about to sleep."_s,
                                         u"The computer is about to sleep."_s,
                                         {u"sleep"_s, u"system"_s, u"power"_s}}));

    RuleComponentDefinition login =
        systemTrigger(5, {TriggerKeys::systemLogin,
                          u"Mivo Launched at Login"_s,
                          u"Runs when the system launches Mivo while you sign in to your account. Opening or "
                          u"reopening Mivo later does "
                          u"not run it."_s,
                          u"The system launches Mivo at login."_s,
                          {u"login"_s, u"user"_s, u"macos"_s, u"session"_s, u"login item"_s}});
    login.requiredPermissions = {RuleSystemPermissionRequirement::launchAtLogin};
    definitions.append(login);

    definitions.append(systemTrigger(3, {TriggerKeys::systemLock,
                                         u"Lock"_s,
                                         u"Runs when the session locks or becomes inactive."_s,
                                         u"The computer is locked."_s,
                                         {u"lock"_s, u"screen"_s, u"session"_s, u"inactive"_s}}));
    definitions.append(systemTrigger(4, {TriggerKeys::systemUnlock,
                                         u"Unlock"_s,
                                         u"Runs when the session unlocks or becomes active."_s,
                                         u"The computer is unlocked."_s,
                                         {u"unlock"_s, u"screen"_s, u"session"_s, u"active"_s}}));

    RuleComponentDefinition idle = systemTrigger(
        13, {TriggerKeys::systemIdle,
             u"Idle"_s,
             u"Runs when the computer has been idle for a specified duration."_s,
             u"The computer has been idle for {durationValue} {durationUnit}."_s,
             {u"idle"_s, u"inactive"_s, u"away"_s, u"duration"_s, u"seconds"_s, u"minutes"_s, u"hours"_s}});
    idle.parameters = {
        definedParameter(u"durationValue"_s, u"Duration"_s, RuleValueSchema::positiveCount(), true),
        definedParameter(u"durationUnit"_s, u"Unit"_s, RuleValueSchema::durationUnit(), true),
    };
    definitions.append(idle);

    definitions.append(systemTrigger(15, {TriggerKeys::systemDisplayLayoutChanged,
                                          u"Display Layout Changed"_s,
                                          u"Runs when the display layout changes."_s,
                                          u"The display layout changes."_s,
                                          {u"display"_s, u"monitor"_s, u"screen"_s, u"layout"_s}}));
    definitions.append(
        systemTrigger(14, {TriggerKeys::systemAppearanceChanged,
                           u"Appearance Changed"_s,
                           u"Runs when the system switches between Light and Dark appearance."_s,
                           u"The system appearance changes."_s,
                           {u"appearance"_s, u"dark mode"_s, u"light mode"_s, u"system"_s}}));
}

} // namespace mivo
