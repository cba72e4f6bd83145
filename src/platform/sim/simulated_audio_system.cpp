#include "platform/sim/simulated_audio_system.h"

#include <algorithm>

namespace mivo {

QCoro::Task<bool> SimulatedAudioSystem::setOutputVolume(double volume) {
    if (m_refusesWrites || !m_state || !m_state->output) {
        co_return false;
    }
    m_state->output->volume = std::clamp(volume, 0.0, 1.0);
    emit changed();
    co_return true;
}

QCoro::Task<bool> SimulatedAudioSystem::setOutputMuted(bool muted) {
    if (m_refusesWrites || !m_state || !m_state->output) {
        co_return false;
    }
    m_state->output->muted = muted;
    emit changed();
    co_return true;
}

QCoro::Task<bool> SimulatedAudioSystem::setDefaultOutput(QString uid) {
    if (m_refusesWrites || !m_state) {
        co_return false;
    }
    const auto& devices = m_state->outputDevices;
    const auto device =
        std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& d) { return d.uid == uid; });
    if (device == devices.end()) {
        co_return false;
    }
    if (!m_state->output || m_state->output->device != *device) {
        m_state->output = AudioEndpoint{*device, 0.5, false};
    }
    emit changed();
    co_return true;
}

void SimulatedAudioSystem::setState(std::optional<AudioState> state) {
    m_state = std::move(state);
    emit changed();
}

} // namespace mivo
