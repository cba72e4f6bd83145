#include "model/catalog/action_definitions.h"
#include "model/catalog/action_keys.h"

namespace mivo {

using namespace Qt::StringLiterals;

void appendSystemControlActions(QList<RuleComponentDefinition>& definitions,
                                const RuleCatalogContext& context) {
    const RuleComponentCategory system = RuleCategories::systemControl();
    definitions.append(definedAction(system, 12,
                                     {ActionKeys::systemSleepComputer,
                                      u"Put Computer to Sleep"_s,
                                      u"Put the computer to sleep."_s,
                                      u"Put the computer to sleep"_s,
                                      {u"system"_s, u"sleep"_s, u"power"_s, u"energy"_s, u"suspend"_s}}));
    definitions.append(definedAction(
        system, 4,
        {ActionKeys::systemSetSystemAppearance,
         u"Set System Appearance"_s,
         u"Set the system appearance to Light or Dark."_s,
         u"Set system appearance to {appearance}"_s,
         {u"system"_s, u"appearance"_s, u"light"_s, u"dark"_s, u"dark mode"_s, u"theme"_s}},
        {definedParameter(u"appearance"_s, u"Appearance"_s, RuleValueSchema::appearance(), true)},
        {RuleSystemPermissionRequirement::automationSystemEvents}));
    // The input sources are those of the moment the catalogue is built, or of the moment they
    // were first listed where that comes later (see `RuleComponentCatalog::definition`); the
    // menu is not refreshed while the program runs.
    definitions.append(
        definedAction(system, 7,
                      {ActionKeys::systemSwitchInputMethod,
                       u"Switch Input Method"_s,
                       u"Switch the active keyboard input method."_s,
                       u"Switch input method to {inputSource}"_s,
                       {u"input"_s, u"source"_s, u"keyboard"_s, u"language"_s, u"IME"_s, u"switch"_s}},
                      {definedParameter(u"inputSource"_s, u"Input Source"_s,
                                        RuleValueSchema::inputSource(context.inputSources), true)}));
    RuleParameterDefinition audioOutputDevice = definedParameter(
        u"audioOutputDevice"_s, u"Audio Output Device"_s, RuleValueSchema::audioOutputDevice(), true);
    audioOutputDevice.requiredValueKey = u"uid"_s;
    definitions.append(definedAction(
        system, 3,
        {ActionKeys::systemSwitchAudioOutputDevice,
         u"Switch Audio Output Device"_s,
         u"Switch system audio and system sounds to an available output device."_s,
         u"Switch audio output to {audioOutputDevice}"_s,
         {u"audio"_s, u"output"_s, u"speaker"_s, u"headphones"_s, u"AirPods"_s, u"sound"_s, u"switch"_s}},
        {audioOutputDevice}));
    definitions.append(definedAction(system, 13,
                                     {ActionKeys::systemRestartComputer,
                                      u"Restart Computer"_s,
                                      u"Restart the computer."_s,
                                      u"Restart the computer"_s,
                                      {u"system"_s, u"restart"_s, u"reboot"_s, u"power"_s}}));
    definitions.append(
        definedAction(system, 14,
                      {ActionKeys::systemShutDownComputer,
                       u"Shut Down Computer"_s,
                       u"Shut down the computer."_s,
                       u"Shut down the computer"_s,
                       {u"system"_s, u"shutdown"_s, u"shut down"_s, u"power off"_s, u"power"_s}}));
    definitions.append(definedAction(system, 5,
                                     {ActionKeys::systemLockScreen,
                                      u"Lock Screen"_s,
                                      u"Lock the current user session."_s,
                                      u"Lock the screen"_s,
                                      {u"system"_s, u"lock"_s, u"screen"_s, u"security"_s, u"session"_s}},
                                     {}, {RuleSystemPermissionRequirement::accessibility}));
    definitions.append(definedAction(system, 6,
                                     {ActionKeys::systemStartScreenSaver,
                                      u"Start Screen Saver"_s,
                                      u"Start the screen saver without locking the current user session."_s,
                                      u"Start the screen saver"_s,
                                      {u"system"_s, u"screen"_s, u"saver"_s, u"security"_s}}));
    definitions.append(
        definedAction(system, 1,
                      {ActionKeys::systemSetVolume,
                       u"Set Volume"_s,
                       u"Set the system volume from 0 to 100 percent."_s,
                       u"Set the output volume to {volume}"_s,
                       {u"system"_s, u"audio"_s, u"output"_s, u"volume"_s, u"sound"_s, u"percent"_s}},
                      {definedParameter(u"volume"_s, u"Volume"_s, RuleValueSchema::percentage(), true)}));
    definitions.append(
        definedAction(system, 2,
                      {ActionKeys::systemMuteOrUnmuteAudio,
                       u"Mute or Unmute Audio"_s,
                       u"Mute or unmute system audio without changing the volume level."_s,
                       u"Mute or unmute system audio"_s,
                       {u"system"_s, u"audio"_s, u"output"_s, u"volume"_s, u"sound"_s, u"mute"_s}}));
}

} // namespace mivo
