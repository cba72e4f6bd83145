#pragma once

#include "engine/records/rule_logger_logged_value.h"
#include "platform/audio_system.h"

#include <QList>
#include <algorithm>
#include <optional>
#include <vector>

namespace mivo {

/// What the volume and mute actions share: the default output's lookup, the percent of a
/// scalar, the element order, the log objects of reads and writes, and how a write is judged.
namespace audio_action_support {

/// Every element an action reads first: the device as a whole (0) and its first two channels.
/// Named: GCC 12 cannot keep a braced list alive across a co_await.
inline const QList<quint32> kAllOutputElements{0, 1, 2};
/// The property the mute is read and written under, as the log names it.
inline const QString kMuteSelector = QStringLiteral("kAudioDevicePropertyMute");

/// The details an audio action starts from: its `operation` and `request`, the default output
/// not yet resolved, no API called, and the verification not performed, with `verification`'s
/// members.
RuleLoggerDetails initialAudioDetails(const QString& operation, RuleLoggerLoggedValue request,
                                      RuleLoggerLoggedValue::Object verification);

/// Looks up the default output as the sound server names it and records the lookup under
/// "target"; whether there is one.
bool recordDefaultOutputDevice(const AudioSystem& audio, RuleLoggerDetails& details);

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
/// The API log line of each attempt at writing `selector`, under
/// "AudioObjectSetPropertyData(<selector>,element=<element>)".
void appendWriteAttemptLines(const QString& selector, const QList<AudioElementWrite>& attempts,
                             RuleLoggerDetails& details);
/// Records a write of `selector` on the output: "apiCalled", and under "apiReturned" the API,
/// every attempt, what it returned (`succeeded`, or "not_called") and `extra`'s members.
void recordOutputWrite(const QString& selector, bool called, bool succeeded,
                       const QList<AudioElementWrite>& attempts, RuleLoggerLoggedValue::Object extra,
                       RuleLoggerDetails& details);

/// The elements a list of mute writes wrote, and whether there was one and every one could be
/// made and answered 0.
struct MuteWriteOutcome {
    QList<quint32> written;
    bool succeeded = false;
};
MuteWriteOutcome judgeMuteWrites(const QList<AudioElementWrite>& attempts);

/// Ends an operation's details: its "verification" and the log line of its status.
void recordVerification(const QString& status, RuleLoggerLoggedValue verification,
                        RuleLoggerDetails& details);

/// Judges a write the way both actions do, throwing `Error` (with `details`) at the first check
/// that fails: the target was resolved (targetUnavailable), an element could be written
/// (`unsupported`), every write made answered 0 (requestFailed), every element written was read
/// back (verificationUnavailable) and holds `requested` (verificationMismatch).
template <typename Error, typename Observation, typename T>
void throwUnlessWriteHolds(const Observation& observation, const std::vector<std::optional<T>>& observed,
                           const T& requested, typename Error::Case unsupported, RuleLoggerDetails& details) {
    using Case = typename Error::Case;
    if (!observation.targetResolved) {
        throw Error(Case::targetUnavailable, std::move(details));
    }
    if (!observation.writablePropertyFound) {
        throw Error(unsupported, std::move(details));
    }
    if (!observation.apiCalled || !observation.apiSucceeded) {
        throw Error(Case::requestFailed, std::move(details));
    }
    if (observed.empty() || std::any_of(observed.begin(), observed.end(), [](const auto& v) { return !v; })) {
        throw Error(Case::verificationUnavailable, std::move(details));
    }
    if (std::any_of(observed.begin(), observed.end(), [&](const auto& v) { return *v != requested; })) {
        throw Error(Case::verificationMismatch, std::move(details));
    }
}

} // namespace audio_action_support

} // namespace mivo
