#pragma once

#include "model/definitions/rule_variable_definition.h"

#include <QList>

namespace mivo::detail {

// The trigger output lists under short keys (payload names), before the map qualifies them.
// Each is built once.

const QList<RuleVariableDefinition>& networkConnectionOutputs();
const QList<RuleVariableDefinition>& bluetoothDeviceOutputs();
const QList<RuleVariableDefinition>& powerOutputs();
const QList<RuleVariableDefinition>& usbDeviceOutputs();

const QList<RuleVariableDefinition>& volumeMountedOutputs();
const QList<RuleVariableDefinition>& volumeUnmountedOutputs();
const QList<RuleVariableDefinition>& folderContentsChangedOutputs();

enum class AudioDeviceDirection { output, input };
/// The four audio-device entries for one direction, each with the given flag; a fresh list.
QList<RuleVariableDefinition> audioDeviceChangedOutputs(AudioDeviceDirection direction, bool isRequired);
const QList<RuleVariableDefinition>& audioOutputDeviceChangedOutputs();
const QList<RuleVariableDefinition>& audioInputDeviceChangedOutputs();

} // namespace mivo::detail
