#include "actions/system/switch_audio_output_device_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_audio_output_device_selection.h"
#include "platform/async_event.h"
#include "platform/audio_system.h"
#include "platform/bounded_wait.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Case = SwitchAudioOutputDeviceActionError::Case;

QString switchCode(Case kind) {
    switch (kind) {
    case Case::deviceUnavailable:
        return QStringLiteral("audio_output_device_unavailable");
    case Case::currentStateUnavailable:
        return QStringLiteral("audio_output_current_state_unavailable");
    case Case::switchFailed:
        return QStringLiteral("audio_output_device_switch_failed");
    case Case::verificationFailed:
        break;
    }
    return QStringLiteral("audio_output_device_verification_failed");
}

QString switchMessage(Case kind, const QString& name) {
    switch (kind) {
    case Case::deviceUnavailable:
        return name + QStringLiteral(" is not currently available.");
    case Case::currentStateUnavailable:
        return QStringLiteral("The current audio output configuration could not be read.");
    case Case::switchFailed:
        return QStringLiteral("The system could not switch every audio output to the selected device.");
    case Case::verificationFailed:
        break;
    }
    return QStringLiteral("The audio output did not match the selected device after switching.");
}

RuleLoggerDetails resultDetails(const QString& result, const QString& deviceName, bool resolved) {
    const QString verification = result == u"switched" || result == u"already_selected"
                                     ? QStringLiteral("matched")
                                 : result == u"verification_failed" ? QStringLiteral("mismatch")
                                                                    : QStringLiteral("not_performed");
    return {{QStringLiteral("operation"), V::string(QStringLiteral("switchAudioOutputDevice"))},
            {QStringLiteral("request"), V::string(QStringLiteral("setDefaultOutputAndSystemOutput"))},
            {QStringLiteral("target"),
             V::object({{QStringLiteral("deviceName"), V::string(deviceName)},
                        {QStringLiteral("identity"), V::string(QStringLiteral("deviceUID"))},
                        {QStringLiteral("resolved"), V::boolean(resolved)}})},
            {QStringLiteral("api"), V::string(QStringLiteral("CoreAudio AudioObject property APIs"))},
            {QStringLiteral("apiCalled"), V::boolean(true)},
            {QStringLiteral("apiReturned"), V::string(result)},
            {QStringLiteral("outcome"), V::string(result)},
            {QStringLiteral("verification"), V::string(verification)}};
}

/// The default output's uid, or the status that says why there is none.
std::pair<QString, int> currentDefault(const AudioSystem& audio) {
    const std::optional<AudioState> state = audio.state();
    if (!state) {
        return {{}, AudioSystem::statusNoServer};
    }
    if (!state->output) {
        return {{}, AudioSystem::statusNoEntity};
    }
    return {state->output->device.uid, AudioSystem::statusOK};
}

} // namespace

SwitchAudioOutputDeviceActionError::SwitchAudioOutputDeviceActionError(Case kind, RuleLoggerDetails details,
                                                                       const QString& name)
    : SystemActionError(switchCode(kind), switchMessage(kind, name), std::move(details))
    , m_kind(kind) {}

RuleComponentKey SwitchAudioOutputDeviceActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::systemSwitchAudioOutputDevice);
}

QCoro::Task<RuleActionExecutionResult>
SwitchAudioOutputDeviceActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentValue* stored = context.configuration.value(QStringLiteral("audioOutputDevice"));
    const std::optional<RuleAudioOutputDeviceSelection> selection =
        stored != nullptr ? audioOutputDeviceSelection(*stored) : std::nullopt;
    if (!selection) {
        throw RuleActionExecutionError::missingRequiredParameter(componentKey(),
                                                                 QStringLiteral("audioOutputDevice"));
    }
    const std::optional<AudioState> state = m_audio.state();
    std::optional<AudioDevice> device;
    if (state) {
        for (const AudioDevice& candidate : state->outputDevices) {
            if (selection->matches(candidate.uid)) {
                device = candidate;
                break;
            }
        }
    }
    if (!device) {
        const QString name =
            selection->name.isEmpty() ? QStringLiteral("Audio Output Device") : selection->name;
        throw SwitchAudioOutputDeviceActionError(
            Case::deviceUnavailable, resultDetails(QStringLiteral("device_unavailable"), name, false), name);
    }
    const auto [previous, currentStatus] = currentDefault(m_audio);
    if (currentStatus != AudioSystem::statusOK) {
        RuleLoggerDetails details =
            resultDetails(QStringLiteral("current_state_unavailable"), device->name, true);
        details.insert_or_assign(QStringLiteral("defaultOutputStatus"), V::integer(currentStatus));
        details.insert_or_assign(QStringLiteral("defaultSystemOutputStatus"), V::integer(currentStatus));
        throw SwitchAudioOutputDeviceActionError(Case::currentStateUnavailable, std::move(details));
    }
    if (previous == device->uid) {
        co_return systemActionSucceeded(resultDetails(QStringLiteral("already_selected"), device->name, true),
                                        QStringLiteral("audio_output_device_already_selected"));
    }
    // Watch before writing, so that the change the write announces is not missed.
    AsyncEvent shown;
    const QString wanted = device->uid;
    AudioSystem* audio = &m_audio;
    const QMetaObject::Connection watch =
        QObject::connect(audio, &AudioSystem::changed, audio, [&shown, audio, wanted] {
            if (currentDefault(*audio).first == wanted) {
                shown.set();
            }
        });
    const int writeStatus = co_await m_audio.setDefaultOutput(device->uid);
    if (writeStatus != AudioSystem::statusOK) {
        QObject::disconnect(watch);
        RuleLoggerDetails details = resultDetails(QStringLiteral("output_write_failed"), device->name, true);
        details.insert_or_assign(QStringLiteral("defaultOutputStatus"), V::integer(writeStatus));
        throw SwitchAudioOutputDeviceActionError(Case::switchFailed, std::move(details));
    }
    if (context.cancellation.isCancelled()) {
        QObject::disconnect(watch);
        throw CancellationError();
    }
    // The sound server announces the new default a moment after it answered the write.
    if (currentDefault(m_audio).first != wanted) {
        CancellationSource settle(context.cancellation);
        QCoro::Task<void> shownWait = shown.wait(settle.token());
        co_await awaitBounded(std::move(shownWait), m_clock, std::optional<Clock::Duration>(kSettleTimeout),
                              context.cancellation);
        settle.cancel();
    }
    QObject::disconnect(watch);
    context.cancellation.throwIfCancelled();
    const auto [after, afterStatus] = currentDefault(m_audio);
    if (afterStatus == AudioSystem::statusOK && after == wanted) {
        RuleLoggerDetails details = resultDetails(QStringLiteral("switched"), device->name, true);
        details.insert_or_assign(QStringLiteral("defaultOutputStatus"), V::integer(0));
        details.insert_or_assign(QStringLiteral("defaultSystemOutputStatus"), V::integer(0));
        co_return systemActionSucceeded(std::move(details), QStringLiteral("audio_output_device_switched"));
    }
    const int restoreStatus = co_await m_audio.setDefaultOutput(previous);
    RuleLoggerDetails details = resultDetails(QStringLiteral("verification_failed"), device->name, true);
    details.insert_or_assign(QStringLiteral("defaultOutputStatus"), V::integer(afterStatus));
    details.insert_or_assign(QStringLiteral("defaultSystemOutputStatus"), V::integer(afterStatus));
    details.insert_or_assign(QStringLiteral("rollbackDefaultOutputStatus"), V::integer(restoreStatus));
    details.insert_or_assign(QStringLiteral("rollbackDefaultSystemOutputStatus"), V::integer(restoreStatus));
    throw SwitchAudioOutputDeviceActionError(Case::verificationFailed, std::move(details));
}

} // namespace mivo
