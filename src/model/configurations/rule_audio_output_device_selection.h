#pragma once

#include "model/document/rule_component_value.h"

#include <QString>
#include <optional>

namespace mivo {

/// The output device the user chose for the switch-audio-output action: the "audioOutputDevice"
/// parameter, stored as {"uid": string, "name": string}.
///
/// On Linux the uid is the sound server's sink name ("alsa_output.pci-0000_00_1f.3.analog-stereo")
/// and the name its description, as the picker showed it; the name is for display only.
struct RuleAudioOutputDeviceSelection {
    /// Never empty in a selection that was read.
    QString uid;
    /// Possibly empty.
    QString name;

    /// Whether a listed device is the chosen one: its uid equals the stored one exactly.
    bool matches(const QString& deviceUid) const { return !uid.isEmpty() && deviceUid == uid; }

    friend bool operator==(const RuleAudioOutputDeviceSelection&,
                           const RuleAudioOutputDeviceSelection&) = default;
};

/// Reads a selection: a dictionary whose "uid" string is not blank once trimmed; the name is
/// the trimmed "name" string, or empty when missing or of another kind. None otherwise; never
/// fails.
std::optional<RuleAudioOutputDeviceSelection> audioOutputDeviceSelection(const RuleComponentValue& value);

/// {"uid": uid, "name": name}, both written unchanged.
RuleComponentValue audioOutputDeviceSelectionValue(const QString& uid, const QString& name);

} // namespace mivo
