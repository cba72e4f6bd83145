#pragma once

#include "platform/audio_system.h"

#include <memory>

namespace mivo {

/// The PulseAudio protocol's view of sound (PulseAudio itself, or PipeWire's Pulse server):
/// the default sink and source, their volume and mute, and the sinks. Runs libpulse's own
/// threaded loop; its change subscription keeps the state current, which reaches the main
/// thread by queued calls. Never starts a server; without one (or when it goes) it says so
/// once and tries again quietly on `ReconnectBackoff`'s schedule (5 s, doubling up to 5 min),
/// and says when it connects.
class PulseAudioSystem final : public AudioSystem {
    Q_OBJECT
public:
    explicit PulseAudioSystem(QObject* parent = nullptr);
    ~PulseAudioSystem() override;

    std::optional<AudioState> state() const override { return m_state; }
    QCoro::Task<bool> setOutputVolume(double volume) override;
    QCoro::Task<bool> setOutputMuted(bool muted) override;
    QCoro::Task<bool> setDefaultOutput(QString uid) override;

private:
    void apply(std::optional<AudioState> state);

    class Connection;
    std::optional<AudioState> m_state;
    std::unique_ptr<Connection> m_connection;
};

} // namespace mivo
