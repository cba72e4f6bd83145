#include "platform/sim/simulated_audio_system.h"

#include <algorithm>

namespace mivo {

namespace {

std::array<SimulatedOutputElement, 3> stereoElements(std::optional<double> volume,
                                                     std::optional<bool> muted) {
    std::array<SimulatedOutputElement, 3> elements;
    elements[0].volume = volume;
    elements[0].muted = muted;
    elements[1].volume = volume;
    elements[2].volume = volume;
    return elements;
}

} // namespace

SimulatedAudioSystem::SimulatedAudioSystem(QObject* parent)
    : AudioSystem(parent)
    , m_state(AudioState{
          AudioEndpoint{{QStringLiteral("sim.speakers"), QStringLiteral("Speakers")}, 0.5, false},
          AudioEndpoint{{QStringLiteral("sim.microphone"), QStringLiteral("Microphone")}, 0.5, false},
          {{QStringLiteral("sim.speakers"), QStringLiteral("Speakers")}}})
    , m_elements(stereoElements(0.5, false)) {}

void SimulatedAudioSystem::syncState() {
    if (hasOutput()) {
        m_state->output->volume =
            m_elements[0].volume ? std::optional(std::clamp(*m_elements[0].volume, 0.0, 1.0)) : std::nullopt;
        m_state->output->muted = m_elements[0].muted;
    }
    emit changed();
}

QCoro::Task<QList<AudioVolumeRead>> SimulatedAudioSystem::readOutputVolumes(QList<quint32> elements) {
    QList<AudioVolumeRead> reads;
    for (const quint32 element : elements) {
        if (!hasOutput()) {
            reads.append({element, m_state ? statusNoEntity : statusNoServer, std::nullopt});
        } else if (element > 2 || !m_elements[element].volume) {
            reads.append({element, statusNotSupported, std::nullopt});
        } else {
            reads.append({element, statusOK, m_elements[element].volume});
        }
    }
    co_return reads;
}

QCoro::Task<QList<AudioMuteRead>> SimulatedAudioSystem::readOutputMutes(QList<quint32> elements) {
    QList<AudioMuteRead> reads;
    for (const quint32 element : elements) {
        if (!hasOutput()) {
            reads.append({element, m_state ? statusNoEntity : statusNoServer, std::nullopt});
        } else if (element > 2 || !m_elements[element].muted) {
            reads.append({element, statusNotSupported, std::nullopt});
        } else {
            reads.append({element, statusOK, m_elements[element].muted});
        }
    }
    co_return reads;
}

QCoro::Task<AudioElementWrite> SimulatedAudioSystem::writeOutputVolume(quint32 element, double scalar) {
    AudioElementWrite write;
    write.element = element;
    if (!hasOutput()) {
        write.settableStatus = m_state ? statusNoEntity : statusNoServer;
        co_return write;
    }
    if (element > 2 || !m_elements[element].volume) {
        write.settableStatus = statusNotSupported;
        co_return write;
    }
    SimulatedOutputElement& target = m_elements[element];
    write.isSettable = target.volumeSettable;
    if (!write.isSettable) {
        co_return write;
    }
    m_writes.append({QStringLiteral("volume"), element, scalar});
    write.setStatus = m_writeStatus != statusOK ? m_writeStatus : target.volumeWriteStatus;
    if (*write.setStatus == statusOK) {
        target.volume = target.storesVolume.value_or(std::max(scalar, 0.0));
        syncState();
    }
    co_return write;
}

QCoro::Task<AudioElementWrite> SimulatedAudioSystem::writeOutputMute(quint32 element, bool muted) {
    AudioElementWrite write;
    write.element = element;
    if (!hasOutput()) {
        write.settableStatus = m_state ? statusNoEntity : statusNoServer;
        co_return write;
    }
    if (element > 2 || !m_elements[element].muted) {
        write.settableStatus = statusNotSupported;
        co_return write;
    }
    SimulatedOutputElement& target = m_elements[element];
    write.isSettable = target.muteSettable;
    if (!write.isSettable) {
        co_return write;
    }
    m_writes.append({QStringLiteral("mute"), element, muted ? 1.0 : 0.0});
    write.setStatus = m_writeStatus != statusOK ? m_writeStatus : target.muteWriteStatus;
    if (*write.setStatus == statusOK) {
        target.muted = target.storesMute.value_or(muted);
        syncState();
    }
    co_return write;
}

QCoro::Task<int> SimulatedAudioSystem::setDefaultOutput(QString uid) {
    if (!m_state) {
        co_return statusNoServer;
    }
    if (m_writeStatus != statusOK) {
        co_return m_writeStatus;
    }
    const auto& devices = m_state->outputDevices;
    const auto device =
        std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& d) { return d.uid == uid; });
    if (device == devices.end()) {
        co_return statusNoEntity;
    }
    m_defaultsSet.append(uid);
    if (!m_state->output || m_state->output->device != *device) {
        m_state->output = AudioEndpoint{*device, 0.5, false};
        m_elements = stereoElements(0.5, false);
    }
    emit changed();
    co_return statusOK;
}

void SimulatedAudioSystem::setState(std::optional<AudioState> state) {
    m_state = std::move(state);
    if (hasOutput()) {
        m_elements = stereoElements(m_state->output->volume, m_state->output->muted);
    }
    emit changed();
}

void SimulatedAudioSystem::setOutputElements(const std::array<SimulatedOutputElement, 3>& elements) {
    m_elements = elements;
    syncState();
}

} // namespace mivo
