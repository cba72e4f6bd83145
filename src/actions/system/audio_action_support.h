#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "platform/audio_system.h"

#include <QList>
#include <optional>

namespace mivo {

/// What the volume and mute actions share: the default output's lookup, the percent of a
/// scalar, the element order and the log objects of reads and writes.
namespace audio_action_support {

/// The default output as the sound server names it, and the lookup's log object.
struct DeviceLookup {
    std::optional<AudioDevice> device;
    RuleLoggerLoggedValue logObject;
};
DeviceLookup resolveDefaultOutputDevice(const AudioSystem& audio);

/// Scalar × 100, rounded half away from zero, limited to 0…100; none when not finite.
std::optional<qint64> percentFromScalar(std::optional<double> scalar);
/// Element 0 first, the rest ascending.
void sortElementsMainFirst(QList<quint32>& elements);
/// A write could be made: the settable query answered 0 and said yes.
inline bool wasSettable(const AudioElementWrite& attempt) {
    return attempt.settableStatus == AudioSystem::statusOK && attempt.isSettable;
}
RuleLoggerLoggedValue writeAttemptLogObject(const AudioElementWrite& attempt);
/// Adds the API log line of a write attempt under `key`; an attempt that could not be made and
/// was not settable gets none.
void appendWriteAttemptLine(const QString& key, const AudioElementWrite& attempt, RuleLoggerDetails& details);

} // namespace audio_action_support

} // namespace mivo
