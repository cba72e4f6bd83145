#include "actions/system/audio_action_support.h"

#include <algorithm>
#include <cmath>

namespace mivo::audio_action_support {

using V = RuleLoggerLoggedValue;

DeviceLookup resolveDefaultOutputDevice(const AudioSystem& audio) {
    const std::optional<AudioState> state = audio.state();
    DeviceLookup lookup;
    V::Object object{
        {QStringLiteral("scope"), V::string(QStringLiteral("defaultOutputDevice"))},
        {QStringLiteral("resolutionAPI"), V::string(QStringLiteral("AudioObjectGetPropertyData"))}};
    const int status =
        !state ? AudioSystem::statusNoServer : (state->output ? 0 : AudioSystem::statusNoEntity);
    object.emplace(QStringLiteral("resolutionStatus"), V::integer(status));
    object.emplace(QStringLiteral("resolved"), V::boolean(status == 0));
    object.emplace(QStringLiteral("deviceID"), V::integer(status == 0 ? state->output->device.index : 0));
    if (status == 0) {
        lookup.device = state->output->device;
        object.emplace(QStringLiteral("deviceName"), V::string(state->output->device.name));
    }
    lookup.logObject = V::object(std::move(object));
    return lookup;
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

} // namespace mivo::audio_action_support
