#include "actions/system/toggle_volume_mute_action_handler.h"

#include "actions/system/audio_action_support.h"
#include "model/catalog/action_keys.h"
#include "platform/audio_system.h"

#include <algorithm>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Case = ToggleVolumeMuteActionError::Case;
using namespace audio_action_support;

QString muteCode(Case kind) {
    switch (kind) {
    case Case::targetUnavailable:
        return QStringLiteral("volume_mute_target_unavailable");
    case Case::stateUnavailable:
        return QStringLiteral("volume_mute_state_unavailable");
    case Case::muteUnsupported:
        return QStringLiteral("volume_mute_not_supported");
    case Case::requestFailed:
        return QStringLiteral("volume_mute_request_failed");
    case Case::verificationUnavailable:
        return QStringLiteral("volume_mute_verification_unavailable");
    case Case::verificationMismatch:
        break;
    }
    return QStringLiteral("volume_mute_verification_mismatch");
}

QString muteMessage(Case kind) {
    switch (kind) {
    case Case::targetUnavailable:
        return QStringLiteral("The default audio output device could not be resolved.");
    case Case::stateUnavailable:
        return QStringLiteral("The current volume mute state could not be resolved.");
    case Case::muteUnsupported:
        return QStringLiteral("The system volume does not expose writable mute control.");
    case Case::requestFailed:
        return QStringLiteral("Core Audio did not accept the volume mute update.");
    case Case::verificationUnavailable:
        return QStringLiteral("The volume mute state could not be read back.");
    case Case::verificationMismatch:
        break;
    }
    return QStringLiteral("The observed volume mute state did not match the requested toggle.");
}

std::optional<bool> stateOf(const AudioMuteRead& read) {
    return read.status == 0 ? read.muted : std::nullopt;
}

V statesArray(const QList<AudioMuteRead>& reads) {
    V::Array states;
    for (const AudioMuteRead& read : reads) {
        const std::optional<bool> state = stateOf(read);
        states.push_back(state ? V::boolean(*state) : V::null());
    }
    return V::array(std::move(states));
}

V readObjects(const QList<AudioMuteRead>& reads) {
    V::Array objects;
    for (const AudioMuteRead& read : reads) {
        const std::optional<bool> state = stateOf(read);
        objects.push_back(
            V::object({{QStringLiteral("element"), V::integer(read.element)},
                       {QStringLiteral("status"), V::integer(read.status)},
                       {QStringLiteral("rawValue"), state ? V::integer(*state ? 1 : 0) : V::null()},
                       {QStringLiteral("muted"), state ? V::boolean(*state) : V::null()}}));
    }
    return V::array(std::move(objects));
}

V verificationObject(const QString& status, std::optional<bool> requested, const QList<AudioMuteRead>& first,
                     const QList<AudioMuteRead>& after) {
    return V::object(
        {{QStringLiteral("status"), V::string(status)},
         {QStringLiteral("requestedMuted"), requested ? V::boolean(*requested) : V::null()},
         {QStringLiteral("currentMutes"), statesArray(first)},
         {QStringLiteral("observedMutes"), statesArray(after)},
         {QStringLiteral("read"),
          V::object({{QStringLiteral("api"), V::string(QStringLiteral("AudioObjectGetPropertyData"))},
                     {QStringLiteral("selector"), V::string(kMuteSelector)},
                     {QStringLiteral("scope"), V::string(QStringLiteral("output"))},
                     {QStringLiteral("attempts"), readObjects(first)}})},
         {QStringLiteral("after"), readObjects(after)}});
}

QString stateText(const AudioMuteRead& read) {
    const std::optional<bool> state = stateOf(read);
    return state ? (*state ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("nil");
}

} // namespace

ToggleVolumeMuteActionError::ToggleVolumeMuteActionError(Case kind, RuleLoggerDetails details)
    : SystemActionError(muteCode(kind), muteMessage(kind), std::move(details))
    , m_kind(kind) {}

RuleComponentKey ToggleVolumeMuteActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::systemMuteOrUnmuteAudio);
}

QCoro::Task<RuleActionExecutionResult>
ToggleVolumeMuteActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    ToggleVolumeMuteOperationObservation observation = co_await m_toggle();
    context.cancellation.throwIfCancelled();
    RuleLoggerDetails details = std::move(observation.logDetails);
    // The state is judged between the target and the write: a resolved target whose mute
    // could not be told is its own case.
    if (observation.targetResolved && !observation.requestedMuted) {
        throw ToggleVolumeMuteActionError(Case::stateUnavailable, std::move(details));
    }
    throwUnlessWriteHolds<ToggleVolumeMuteActionError>(observation, observation.observedMutes,
                                                       observation.requestedMuted.value_or(false),
                                                       Case::muteUnsupported, details);
    co_return systemActionSucceeded(std::move(details), QStringLiteral("volume_mute_toggled"));
}

ToggleVolumeMuteActionHandler::ToggleVolumeMute
ToggleVolumeMuteActionHandler::performToggleVolumeMute(AudioSystem& audio) {
    return [&audio]() -> QCoro::Task<ToggleVolumeMuteOperationObservation> {
        ToggleVolumeMuteOperationObservation observation;
        RuleLoggerDetails details = initialAudioDetails(
            QStringLiteral("toggleVolumeMute"),
            V::object({{QStringLiteral("mode"), V::string(QStringLiteral("toggle"))},
                       {QStringLiteral("volume"), V::string(QStringLiteral("unchanged"))}}),
            {{QStringLiteral("requestedMuted"), V::null()},
             {QStringLiteral("currentMutes"), V::array({})},
             {QStringLiteral("observedMutes"), V::array({})}});
        observation.targetResolved = recordDefaultOutputDevice(audio, details);
        if (!observation.targetResolved) {
            observation.logDetails = std::move(details);
            co_return observation;
        }
        const QList<AudioMuteRead> first = co_await audio.readOutputMutes(kAllOutputElements);
        QList<AudioMuteRead> relevant;
        for (const AudioMuteRead& read : first) {
            if (read.element == 0 && stateOf(read)) {
                relevant = {read};
                break;
            }
        }
        if (relevant.isEmpty()) {
            for (const AudioMuteRead& read : first) {
                if (read.element != 0 && stateOf(read)) {
                    relevant.append(read);
                }
            }
        }
        for (const AudioMuteRead& read : first) {
            appendAPILogLine(QStringLiteral("AudioObjectGetPropertyData(kAudioDevicePropertyMute,element=%1)")
                                 .arg(read.element),
                             stateText(read), details);
        }
        const bool consistent = std::all_of(relevant.begin(), relevant.end(), [&](const AudioMuteRead& read) {
            return stateOf(read) == stateOf(relevant.constFirst());
        });
        if (relevant.isEmpty() || !consistent) {
            const QString status =
                relevant.isEmpty() ? QStringLiteral("unavailable") : QStringLiteral("inconsistent");
            details.insert_or_assign(QStringLiteral("verification"),
                                     verificationObject(status, std::nullopt, first, {}));
            appendAPILogLine(QStringLiteral("verification.status"),
                             relevant.isEmpty()
                                 ? QStringLiteral("unavailable: no readable mute state")
                                 : QStringLiteral("unavailable: inconsistent mute state across elements"),
                             details);
            observation.logDetails = std::move(details);
            co_return observation;
        }
        const bool requested = !*stateOf(relevant.constFirst());
        observation.requestedMuted = requested;
        QList<quint32> elements;
        for (const AudioMuteRead& read : relevant) {
            elements.append(read.element);
        }
        sortElementsMainFirst(elements);
        QList<AudioElementWrite> attempts;
        for (const quint32 element : elements) {
            attempts.append(co_await audio.writeOutputMute(element, requested));
        }
        // The main element decides when it could be written; else the channels do.
        QList<AudioElementWrite> relevantAttempts;
        const auto main = std::find_if(attempts.begin(), attempts.end(),
                                       [](const AudioElementWrite& a) { return a.element == 0; });
        if (main != attempts.end() && wasSettable(*main)) {
            relevantAttempts = {*main};
        } else {
            for (const AudioElementWrite& attempt : attempts) {
                if (attempt.element != 0) {
                    relevantAttempts.append(attempt);
                }
            }
        }
        const MuteWriteOutcome writes = judgeMuteWrites(relevantAttempts);
        const QList<quint32>& written = writes.written;
        observation.writablePropertyFound =
            std::any_of(relevantAttempts.begin(), relevantAttempts.end(),
                        [](const AudioElementWrite& a) { return wasSettable(a); });
        observation.apiCalled = !written.isEmpty();
        observation.apiSucceeded = writes.succeeded;
        recordOutputWrite(kMuteSelector, observation.apiCalled, observation.apiSucceeded, attempts,
                          {{QStringLiteral("requestedMuted"), V::boolean(requested)}}, details);
        appendWriteAttemptLines(kMuteSelector, relevantAttempts, details);
        // No co_await inside a conditional expression: GCC 12 frees its result too early.
        QList<AudioMuteRead> after;
        if (!written.isEmpty()) {
            after = co_await audio.readOutputMutes(written);
        }
        for (const AudioMuteRead& read : after) {
            observation.observedMutes.push_back(stateOf(read));
            appendAPILogLine(
                QStringLiteral("verification.AudioObjectGetPropertyData(element=%1)").arg(read.element),
                stateText(read), details);
        }
        const auto& mutes = observation.observedMutes;
        QString status;
        if (!observation.writablePropertyFound) {
            status = QStringLiteral("not_performed");
        } else if (!observation.apiSucceeded) {
            status = QStringLiteral("request_failed");
        } else if (mutes.empty() || std::any_of(mutes.begin(), mutes.end(), [](auto m) { return !m; })) {
            status = QStringLiteral("unavailable");
        } else {
            status = std::all_of(mutes.begin(), mutes.end(), [&](auto m) { return *m == requested; })
                         ? QStringLiteral("confirmed")
                         : QStringLiteral("mismatch");
        }
        recordVerification(status, verificationObject(status, requested, first, after), details);
        observation.logDetails = std::move(details);
        co_return observation;
    };
}

} // namespace mivo
