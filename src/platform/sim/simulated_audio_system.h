#pragma once

#include "platform/audio_system.h"

namespace mivo {

/// A sound server a test sets up. Starts with one output "Speakers" (volume 0.5, not muted)
/// and one input "Microphone" (volume 0.5). Writes apply at once and announce the change.
class SimulatedAudioSystem final : public AudioSystem {
    Q_OBJECT
public:
    using AudioSystem::AudioSystem;

    std::optional<AudioState> state() const override { return m_state; }
    QCoro::Task<bool> setOutputVolume(double volume) override;
    QCoro::Task<bool> setOutputMuted(bool muted) override;
    QCoro::Task<bool> setDefaultOutput(QString uid) override;

    /// Replaces the whole state (none: no sound server) and announces it.
    void setState(std::optional<AudioState> state);
    /// While set, every write answers false.
    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }

private:
    std::optional<AudioState> m_state = AudioState{
        AudioEndpoint{{QStringLiteral("sim.speakers"), QStringLiteral("Speakers")}, 0.5, false},
        AudioEndpoint{{QStringLiteral("sim.microphone"), QStringLiteral("Microphone")}, 0.5, false},
        {{QStringLiteral("sim.speakers"), QStringLiteral("Speakers")}}};
    bool m_refusesWrites = false;
};

} // namespace mivo
