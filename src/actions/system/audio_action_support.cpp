#include "actions/system/audio_action_support.h"

#include <algorithm>
#include <cmath>

namespace mivo::audio_action_support {

using V = RuleLoggerLoggedValue;

RuleLoggerDetails initialAudioDetails(const QString& operation, V request, V::Object verification) {
    verification.insert_or_assign(QStringLiteral("status"), V::string(QStringLiteral("not_performed")));
    return {{QStringLiteral("operation"), V::string(operation)},
            {QStringLiteral("mechanism"), V::string(QStringLiteral("CoreAudio"))},
            {QStringLiteral("request"), std::move(request)},
            {QStringLiteral("target"),
             V::object({{QStringLiteral("scope"), V::string(QStringLiteral("defaultOutputDevice"))},
                        {QStringLiteral("resolved"), V::boolean(false)}})},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"), V::object(std::move(verification))}};
}

bool recordDefaultOutputDevice(const AudioSystem& audio, RuleLoggerDetails& details) {
    const std::optional<AudioState> state = audio.state();
    V::Object object{
        {QStringLiteral("scope"), V::string(QStringLiteral("defaultOutputDevice"))},
        {QStringLiteral("resolutionAPI"), V::string(QStringLiteral("AudioObjectGetPropertyData"))}};
    const int status =
        !state ? AudioSystem::statusNoServer : (state->output ? 0 : AudioSystem::statusNoEntity);
    object.emplace(QStringLiteral("resolutionStatus"), V::integer(status));
    object.emplace(QStringLiteral("resolved"), V::boolean(status == 0));
    object.emplace(QStringLiteral("deviceID"), V::integer(status == 0 ? state->output->device.index : 0));
    if (status == 0) {
        object.emplace(QStringLiteral("deviceName"), V::string(state->output->device.name));
    }
    details.insert_or_assign(QStringLiteral("target"), V::object(std::move(object)));
    return status == 0;
}

std::optional<qint64> percentFromScalar(std::optional<double> scalar) {
    if (!scalar || !std::isfinite(*scalar)) {
        return std::nullopt;
    }
    return std::clamp<qint64>(qint64(std::round(*scalar * 100.0)), 0, 100);
}

void sortElementsMainFirst(QList<quint32>& elements) { std::sort(elements.begin(), elements.end()); }

V writeAttemptLogObject(const AudioElementWrite& attempt) {
    return V::object(
        {{QStringLiteral("element"), V::integer(attempt.element)},
         {QStringLiteral("settableStatus"), V::integer(attempt.settableStatus)},
         {QStringLiteral("isSettable"), V::boolean(wasSettable(attempt))},
         {QStringLiteral("setStatus"), attempt.setStatus ? V::integer(*attempt.setStatus) : V::null()},
         {QStringLiteral("returned"), attempt.setStatus ? V::boolean(*attempt.setStatus == 0)
                                                        : V::string(QStringLiteral("not_called"))}});
}

void appendWriteAttemptLine(const QString& key, const AudioElementWrite& attempt,
                            RuleLoggerDetails& details) {
    if (attempt.setStatus) {
        appendAPILogLine(key,
                         *attempt.setStatus == 0 ? QStringLiteral("noErr")
                                                 : QStringLiteral("OSStatus(%1)").arg(*attempt.setStatus),
                         details);
    } else if (wasSettable(attempt)) {
        appendAPILogLine(key, QStringLiteral("skipped"), details);
    }
}

void appendWriteAttemptLines(const QString& selector, const QList<AudioElementWrite>& attempts,
                             RuleLoggerDetails& details) {
    for (const AudioElementWrite& attempt : attempts) {
        appendWriteAttemptLine(
            QStringLiteral("AudioObjectSetPropertyData(%1,element=%2)").arg(selector).arg(attempt.element),
            attempt, details);
    }
}

void recordOutputWrite(const QString& selector, bool called, bool succeeded,
                       const QList<AudioElementWrite>& attempts, V::Object extra,
                       RuleLoggerDetails& details) {
    V::Array attemptObjects;
    for (const AudioElementWrite& attempt : attempts) {
        attemptObjects.push_back(writeAttemptLogObject(attempt));
    }
    extra.insert_or_assign(QStringLiteral("api"), V::string(QStringLiteral("AudioObjectSetPropertyData")));
    extra.insert_or_assign(QStringLiteral("selector"), V::string(selector));
    extra.insert_or_assign(QStringLiteral("scope"), V::string(QStringLiteral("output")));
    extra.insert_or_assign(QStringLiteral("attempts"), V::array(std::move(attemptObjects)));
    extra.insert_or_assign(QStringLiteral("returned"),
                           called ? V::boolean(succeeded) : V::string(QStringLiteral("not_called")));
    details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(called));
    details.insert_or_assign(QStringLiteral("apiReturned"), V::object(std::move(extra)));
}

MuteWriteOutcome judgeMuteWrites(const QList<AudioElementWrite>& attempts) {
    MuteWriteOutcome outcome;
    outcome.succeeded = !attempts.isEmpty();
    for (const AudioElementWrite& attempt : attempts) {
        if (attempt.setStatus) {
            outcome.written.append(attempt.element);
        }
        outcome.succeeded =
            outcome.succeeded && wasSettable(attempt) && attempt.setStatus && *attempt.setStatus == 0;
    }
    return outcome;
}

void recordVerification(const QString& status, V verification, RuleLoggerDetails& details) {
    details.insert_or_assign(QStringLiteral("verification"), std::move(verification));
    appendAPILogLine(QStringLiteral("verification.status"), status, details);
}

} // namespace mivo::audio_action_support
