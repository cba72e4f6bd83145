#include "actions/system/set_volume_action_handler.h"

#include "actions/system/audio_action_support.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_sourced_value.h"
#include "platform/audio_system.h"

#include <algorithm>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Case = SetVolumeActionError::Case;
using namespace audio_action_support;

const QString kVolumeSelector = QStringLiteral("kAudioDevicePropertyVolumeScalar");

QString volumeCode(Case kind) {
    switch (kind) {
    case Case::invalidValue:
        return QStringLiteral("volume_invalid_value");
    case Case::targetUnavailable:
        return QStringLiteral("volume_target_unavailable");
    case Case::volumeUnsupported:
        return QStringLiteral("volume_not_supported");
    case Case::requestFailed:
        return QStringLiteral("volume_request_failed");
    case Case::verificationUnavailable:
        return QStringLiteral("volume_verification_unavailable");
    case Case::verificationMismatch:
        return QStringLiteral("volume_verification_mismatch");
    case Case::requiresInteger:
        break;
    }
    return QStringLiteral("volume_requires_integer");
}

QString volumeMessage(Case kind) {
    switch (kind) {
    case Case::invalidValue:
        return QStringLiteral("The volume must be between 0 and 100 percent.");
    case Case::targetUnavailable:
        return QStringLiteral("The system volume target could not be resolved.");
    case Case::volumeUnsupported:
        return QStringLiteral("The system volume does not expose writable volume control.");
    case Case::requestFailed:
        return QStringLiteral("Core Audio did not accept every required volume update.");
    case Case::verificationUnavailable:
        return QStringLiteral("The volume was updated but could not be read back.");
    case Case::verificationMismatch:
        return QStringLiteral("The observed volume did not match the requested value.");
    case Case::requiresInteger:
        break;
    }
    return QStringLiteral("The volume must resolve to a whole number between 0 and 100 percent.");
}

V optionalInteger(std::optional<qint64> value) { return value ? V::integer(*value) : V::null(); }

V volumeReadLogObject(const QList<AudioVolumeRead>& reads, std::optional<double> value) {
    V::Array attempts;
    for (const AudioVolumeRead& read : reads) {
        attempts.push_back(
            V::object({{QStringLiteral("element"), V::integer(read.element)},
                       {QStringLiteral("status"), V::integer(read.status)},
                       {QStringLiteral("scalar"), read.scalar ? V::number(*read.scalar) : V::null()}}));
    }
    return V::object({{QStringLiteral("api"), V::string(QStringLiteral("AudioObjectGetPropertyData"))},
                      {QStringLiteral("selector"), V::string(kVolumeSelector)},
                      {QStringLiteral("valueScalar"), value ? V::number(*value) : V::null()},
                      {QStringLiteral("valuePercent"), optionalInteger(percentFromScalar(value))},
                      {QStringLiteral("attempts"), V::array(std::move(attempts))}});
}

/// Elements 0, 1 and 2 in turn up to the first readable one: its value (limited to 0…1) and
/// the reads made.
std::pair<std::optional<double>, QList<AudioVolumeRead>>
firstReadableVolume(const QList<AudioVolumeRead>& all) {
    QList<AudioVolumeRead> made;
    for (const AudioVolumeRead& read : all) {
        made.append(read);
        if (read.status == 0 && read.scalar && std::isfinite(*read.scalar)) {
            return {std::clamp(*read.scalar, 0.0, 1.0), made};
        }
    }
    return {std::nullopt, made};
}

} // namespace

SetVolumeActionError::SetVolumeActionError(Case kind, RuleLoggerDetails details)
    : SystemActionError(volumeCode(kind), volumeMessage(kind), std::move(details))
    , m_kind(kind) {}

RuleComponentKey SetVolumeActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::systemSetVolume);
}

RuleLoggerDetails SetVolumeActionHandler::initialDetails(qint64 volume) {
    return initialAudioDetails(
        QStringLiteral("setVolume"),
        V::object({{QStringLiteral("volume"), V::integer(volume)},
                   {QStringLiteral("unit"), V::string(QStringLiteral("percent"))},
                   {QStringLiteral("muteState"), V::string(QStringLiteral("unmuteForNonZeroVolume"))}}),
        {{QStringLiteral("requestedVolume"), V::integer(volume)},
         {QStringLiteral("observedVolumes"), V::array({})}});
}

QCoro::Task<RuleActionExecutionResult> SetVolumeActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* stored = context.configuration.value(QStringLiteral("volume"));
    if (stored == nullptr) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("volume"));
    }
    const bool literal = !sourcedVariableReference(*stored).has_value();
    qint64 resolved = 0;
    try {
        resolved = co_await resolveNumericValue(*stored, context);
    } catch (const RuleNumericValueResolutionError& error) {
        if (error.kind() == RuleNumericValueResolutionError::Case::requiresInteger) {
            throw SetVolumeActionError(Case::requiresInteger);
        }
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(), QStringLiteral("volume"));
    }
    if (literal && (resolved < 0 || resolved > 100)) {
        throw SetVolumeActionError(Case::invalidValue, initialDetails(resolved));
    }
    const qint64 applied = std::clamp<qint64>(resolved, 0, 100);
    SetVolumeOperationObservation observation = co_await m_setVolume(applied);
    RuleLoggerDetails details = std::move(observation.logDetails);
    details.insert_or_assign(
        QStringLiteral("request"),
        V::object({{QStringLiteral("source"),
                    V::string(literal ? QStringLiteral("number") : QStringLiteral("variable"))},
                   {QStringLiteral("resolvedVolume"), V::integer(resolved)},
                   {QStringLiteral("appliedVolume"), V::integer(applied)},
                   {QStringLiteral("wasClamped"), V::boolean(resolved != applied)},
                   {QStringLiteral("unit"), V::string(QStringLiteral("percent"))},
                   {QStringLiteral("muteState"), V::string(QStringLiteral("unmuteForNonZeroVolume"))}}));
    context.cancellation.throwIfCancelled();
    throwUnlessWriteHolds<SetVolumeActionError>(observation, observation.observedVolumes, applied,
                                                Case::volumeUnsupported, details);
    if (applied != 0 && observation.muteWasActive) {
        if (!observation.muteApiCalled || !observation.muteApiSucceeded) {
            throw SetVolumeActionError(Case::requestFailed, std::move(details));
        }
        const auto& mutes = observation.observedMutes;
        if (mutes.empty() ||
            std::any_of(mutes.begin(), mutes.end(), [](const auto& m) { return !m || *m; })) {
            throw SetVolumeActionError(Case::verificationMismatch, std::move(details));
        }
    }
    co_return systemActionSucceeded(std::move(details), QStringLiteral("volume_set"));
}

SetVolumeActionHandler::SetVolume SetVolumeActionHandler::performSetVolume(AudioSystem& audio) {
    return [&audio](qint64 volume) -> QCoro::Task<SetVolumeOperationObservation> {
        SetVolumeOperationObservation observation;
        RuleLoggerDetails details = initialDetails(volume);
        observation.targetResolved = recordDefaultOutputDevice(audio, details);
        if (!observation.targetResolved) {
            observation.logDetails = std::move(details);
            co_return observation;
        }
        const QList<AudioVolumeRead> allBefore = co_await audio.readOutputVolumes(kAllOutputElements);
        const auto [beforeValue, beforeReads] = firstReadableVolume(allBefore);
        if (beforeValue) {
            appendAPILogLine(
                QStringLiteral("AudioObjectGetPropertyData(kAudioDevicePropertyVolumeScalar,before)"),
                QStringLiteral("%1%").arg(*percentFromScalar(beforeValue)), details);
        }
        // The device as a whole when it can be written, else each of its first two channels.
        const double scalar = double(volume) / 100.0;
        QList<AudioElementWrite> attempts;
        attempts.append(co_await audio.writeOutputVolume(0, scalar));
        if (!wasSettable(attempts.constFirst())) {
            attempts.append(co_await audio.writeOutputVolume(1, scalar));
            attempts.append(co_await audio.writeOutputVolume(2, scalar));
        }
        QList<quint32> written;
        bool allZero = true;
        for (const AudioElementWrite& attempt : attempts) {
            observation.writablePropertyFound = observation.writablePropertyFound || wasSettable(attempt);
            if (attempt.setStatus) {
                written.append(attempt.element);
                allZero = allZero && *attempt.setStatus == 0;
            }
        }
        observation.apiCalled = !written.isEmpty();
        observation.apiSucceeded = observation.apiCalled && allZero;
        recordOutputWrite(kVolumeSelector, observation.apiCalled, observation.apiSucceeded, attempts, {},
                          details);
        appendWriteAttemptLines(kVolumeSelector, attempts, details);
        // No co_await inside a conditional expression: GCC 12 frees its result too early.
        QList<AudioVolumeRead> readBack;
        if (!written.isEmpty()) {
            readBack = co_await audio.readOutputVolumes(written);
        }
        for (const AudioVolumeRead& read : readBack) {
            observation.observedVolumes.push_back(read.status == 0 ? percentFromScalar(read.scalar)
                                                                   : std::nullopt);
        }
        const auto& volumes = observation.observedVolumes;
        const bool readable = !volumes.empty() && std::all_of(volumes.begin(), volumes.end(),
                                                              [](auto v) { return v.has_value(); });
        const bool matching =
            readable && std::all_of(volumes.begin(), volumes.end(), [&](auto v) { return *v == volume; });

        const QList<AudioMuteRead> muteReads = co_await audio.readOutputMutes(kAllOutputElements);
        QList<quint32> muted;
        for (const AudioMuteRead& read : muteReads) {
            if (read.status == 0 && read.muted.value_or(false)) {
                muted.append(read.element);
            }
        }
        observation.muteWasActive = !muted.isEmpty();
        QList<AudioElementWrite> muteAttempts;
        if (observation.muteWasActive && volume >= 1) {
            sortElementsMainFirst(muted);
            for (const quint32 element : muted) {
                muteAttempts.append(co_await audio.writeOutputMute(element, false));
            }
        }
        const MuteWriteOutcome muteWrites = judgeMuteWrites(muteAttempts);
        const QList<quint32>& muteWritten = muteWrites.written;
        observation.muteApiCalled = !muteWritten.isEmpty();
        observation.muteApiSucceeded = observation.muteApiCalled && muteWrites.succeeded;
        QList<AudioMuteRead> mutesObserved = muteReads;
        if (!muteAttempts.isEmpty()) {
            mutesObserved.clear();
            if (!muteWritten.isEmpty()) {
                mutesObserved = co_await audio.readOutputMutes(muteWritten);
            }
        }
        V::Array observedMutes;
        for (const AudioMuteRead& read : mutesObserved) {
            const std::optional<bool> state = read.status == 0 ? read.muted : std::nullopt;
            observation.observedMutes.push_back(state);
            observedMutes.push_back(state ? V::boolean(*state) : V::null());
        }
        const auto& mutes = observation.observedMutes;
        const bool muteConfirmed = !mutes.empty() && std::all_of(mutes.begin(), mutes.end(),
                                                                 [](auto m) { return m.has_value() && !*m; });
        const bool clearsMute = volume > 0 && observation.muteWasActive;
        details.insert_or_assign(
            QStringLiteral("mute"),
            V::object({{QStringLiteral("wasActive"), V::boolean(observation.muteWasActive)},
                       {QStringLiteral("requested"),
                        clearsMute ? V::boolean(false) : V::string(QStringLiteral("unchanged"))},
                       {QStringLiteral("apiCalled"), V::boolean(observation.muteApiCalled)},
                       {QStringLiteral("apiReturned"), observation.muteApiCalled
                                                           ? V::boolean(observation.muteApiSucceeded)
                                                           : V::string(QStringLiteral("not_called"))},
                       {QStringLiteral("observed"), V::array(std::move(observedMutes))}}));
        appendWriteAttemptLines(kMuteSelector, muteAttempts, details);
        for (const AudioVolumeRead& read : readBack) {
            const std::optional<qint64> percent =
                read.status == 0 ? percentFromScalar(read.scalar) : std::nullopt;
            appendAPILogLine(
                QStringLiteral("verification.AudioObjectGetPropertyData(element=%1)").arg(read.element),
                percent ? QStringLiteral("%1%").arg(*percent) : QStringLiteral("nil"), details);
        }
        QString status;
        if (observation.writablePropertyFound && observation.apiSucceeded) {
            if (clearsMute) {
                if (!observation.muteApiSucceeded) {
                    status = QStringLiteral("mute_request_failed");
                } else if (muteConfirmed && readable) {
                    status = matching ? QStringLiteral("confirmed") : QStringLiteral("mismatch");
                } else {
                    status = muteConfirmed ? QStringLiteral("unavailable") : QStringLiteral("mute_mismatch");
                }
            } else if (readable) {
                status = matching ? QStringLiteral("confirmed") : QStringLiteral("mismatch");
            } else {
                status = QStringLiteral("unavailable");
            }
        } else {
            status = observation.writablePropertyFound ? QStringLiteral("request_failed")
                                                       : QStringLiteral("not_performed");
        }
        V::Array observedVolumes;
        for (const auto& v : volumes) {
            observedVolumes.push_back(optionalInteger(v));
        }
        const std::optional<double> afterValue = readBack.size() == 1 && readBack.constFirst().status == 0
                                                     ? readBack.constFirst().scalar
                                                     : std::nullopt;
        recordVerification(
            status,
            V::object({{QStringLiteral("status"), V::string(status)},
                       {QStringLiteral("requestedVolume"), V::integer(volume)},
                       {QStringLiteral("observedVolumes"), V::array(std::move(observedVolumes))},
                       {QStringLiteral("before"), volumeReadLogObject(beforeReads, beforeValue)},
                       {QStringLiteral("after"), volumeReadLogObject(readBack, afterValue)}}),
            details);
        observation.logDetails = std::move(details);
        co_return observation;
    };
}

} // namespace mivo
