#include "model/catalog/definition_conventions.h"
#include "model/catalog/trigger_definitions.h"
#include "model/catalog/trigger_keys.h"
#include "model/schema/value_formatting.h"

namespace mivo {

using namespace Qt::StringLiterals;

namespace {

RuleComponentDefinition systemTrigger(qint64 sortOrder, const RuleDefinitionTexts& texts) {
    return definedComponent(RuleComponentKind::trigger, RuleCategories::system(), sortOrder, texts);
}

/// A choice narrowing which change runs the rule, offering "Any" first and defaulting to it.
RuleParameterDefinition anyChoiceParameter(const QString& id, const QString& title,
                                           const RuleValueSchema& shared, const QString& anySentenceTitle,
                                           const QStringList& excludedKeys = {}) {
    RuleParameterDefinition parameter = definedParameter(
        id, title, optionsWithAnyChoice(anySentenceTitle, excludedKeys, std::nullopt, shared), false);
    parameter.defaultValue = RuleComponentValue::string(u"any"_s);
    return parameter;
}

} // namespace

void appendDevicePowerTriggers(QList<RuleComponentDefinition>& definitions) {
    definitions.append(
        systemTrigger(11, {TriggerKeys::systemAudioOutputDeviceChanged,
                           u"Audio Output Device Changed"_s,
                           u"Runs when the system selects a different audio output device."_s,
                           u"The audio output device changes."_s,
                           {u"audio"_s, u"output"_s, u"device"_s, u"speaker"_s, u"headphones"_s}}));
    definitions.append(
        systemTrigger(12, {TriggerKeys::systemAudioInputDeviceChanged,
                           u"Audio Input Device Changed"_s,
                           u"Runs when the default audio input device changes, connects, or disconnects."_s,
                           u"The audio input device changes."_s,
                           {u"audio"_s, u"input"_s, u"device"_s, u"microphone"_s, u"mic"_s}}));
    definitions.append(
        systemTrigger(6, {TriggerKeys::systemNetworkConnected,
                          u"Network Connected"_s,
                          u"Runs when the computer connects to a network or switches networks."_s,
                          u"The computer connects to a network or switches networks."_s,
                          {u"network"_s, u"wifi"_s, u"wi-fi"_s, u"wireless"_s, u"ssid"_s, u"ethernet"_s,
                           u"wired"_s, u"connected"_s}}));
    definitions.append(systemTrigger(
        7, {TriggerKeys::systemNetworkDisconnected,
            u"Network Disconnected"_s,
            u"Runs when the computer loses network connectivity. Switching networks does not run it."_s,
            u"The network becomes unavailable."_s,
            {u"network"_s, u"wifi"_s, u"wi-fi"_s, u"wireless"_s, u"ssid"_s, u"ethernet"_s, u"wired"_s,
             u"disconnected"_s}}));

    RuleComponentDefinition bluetoothConnected =
        systemTrigger(16, {TriggerKeys::systemBluetoothDeviceConnected,
                           u"Bluetooth Device Connected"_s,
                           u"Runs when a Bluetooth device connects to the computer."_s,
                           u"A Bluetooth device connects."_s,
                           {u"bluetooth"_s, u"wireless"_s, u"device"_s, u"connected"_s, u"headphones"_s,
                            u"keyboard"_s, u"mouse"_s}});
    bluetoothConnected.requiredPermissions = {RuleSystemPermissionRequirement::bluetooth};
    definitions.append(bluetoothConnected);

    RuleComponentDefinition bluetoothDisconnected =
        systemTrigger(17, {TriggerKeys::systemBluetoothDeviceDisconnected,
                           u"Bluetooth Device Disconnected"_s,
                           u"Runs when a Bluetooth device disconnects from the computer."_s,
                           u"A Bluetooth device disconnects."_s,
                           {u"bluetooth"_s, u"wireless"_s, u"device"_s, u"disconnected"_s, u"headphones"_s,
                            u"keyboard"_s, u"mouse"_s}});
    bluetoothDisconnected.requiredPermissions = {RuleSystemPermissionRequirement::bluetooth};
    definitions.append(bluetoothDisconnected);

    RuleComponentDefinition powerSource = systemTrigger(
        8,
        {TriggerKeys::systemPowerSourceChanged,
         u"Power Source Changed"_s,
         u"Runs when the computer switches between battery power and a power adapter."_s,
         u"The power source switches to {powerSource}."_s,
         {u"battery"_s, u"power"_s, u"source"_s, u"adapter"_s, u"charger"_s, u"plugged"_s, u"unplugged"_s}});
    powerSource.parameters = {anyChoiceParameter(u"powerSource"_s, u"Power Source"_s,
                                                 RuleValueSchema::powerSource(), u"any source"_s,
                                                 {u"unknown"_s})};
    definitions.append(powerSource);

    RuleComponentDefinition chargingState = systemTrigger(
        9, {TriggerKeys::systemChargingStateChanged,
            u"Charging State Changed"_s,
            u"Runs when the computer starts charging, stops charging, or becomes fully charged."_s,
            u"The battery {chargingState}."_s,
            {u"battery"_s, u"charging"_s, u"charged"_s, u"charger"_s, u"power"_s}});
    chargingState.parameters = {anyChoiceParameter(u"chargingState"_s, u"Charging State"_s,
                                                   RuleValueSchema::chargingState(),
                                                   u"changes charging state"_s)};
    definitions.append(chargingState);

    RuleComponentDefinition batteryLevel =
        systemTrigger(10, {TriggerKeys::systemBatteryLevelChanged,
                           u"Battery Level Changed"_s,
                           u"Runs when the computer's battery level changes."_s,
                           u"The battery level {batteryLevelCondition}."_s,
                           {u"battery"_s, u"level"_s, u"percentage"_s, u"percent"_s, u"power"_s}});
    RuleParameterDefinition condition = definedParameter(u"batteryLevelCondition"_s, u"Battery Level"_s,
                                                         RuleValueSchema::batteryLevelCondition(), false);
    condition.defaultValue =
        RuleComponentValue::dictionary({{u"operator"_s, RuleComponentValue::string(u"changes"_s)}});
    batteryLevel.parameters = {condition};
    definitions.append(batteryLevel);

    RuleComponentDefinition lowPowerMode =
        systemTrigger(17, {TriggerKeys::systemLowPowerModeChanged,
                           u"Low Power Mode Changed"_s,
                           u"Runs when Low Power Mode turns on or off."_s,
                           u"Low Power Mode turns {lowPowerMode}."_s,
                           {u"battery"_s, u"low power"_s, u"power mode"_s, u"energy"_s, u"saving"_s}});
    lowPowerMode.parameters = {
        anyChoiceParameter(u"lowPowerMode"_s, u"Low Power Mode"_s, RuleValueSchema::onOff(), u"on or off"_s)};
    definitions.append(lowPowerMode);
}

} // namespace mivo
