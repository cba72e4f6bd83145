#pragma once

#include "platform/audio_system.h"

#include <memory>

namespace mivo {

/// The PulseAudio protocol's view of sound (PulseAudio itself, or PipeWire's Pulse server):
/// the default sink and source, their volume and mute, and the sinks. Runs libpulse's own
/// threaded loop; its change subscription keeps the state current, which reaches the main
/// thread by queued calls. Never starts a server; without one (or when it goes) it says so
/// once and says when it connects. While the server's socket is missing (`PULSE_SERVER`'s
/// "unix:/path", else `$XDG_RUNTIME_DIR/pulse/native`) nothing runs: an inotify watch on its
/// folder, or the nearest ancestor that exists, in libpulse's loop makes the attempt when the
/// socket appears (and once more 250 ms later if refused: a server listens a moment after it
/// makes its socket). A socket that is there but refuses, or a server named otherwise, is tried
/// again quietly on `ReconnectBackoff`'s schedule (5 s, doubling up to 5 min).
class PulseAudioSystem final : public AudioSystem {
    Q_OBJECT
public:
    explicit PulseAudioSystem(QObject* parent = nullptr);
    ~PulseAudioSystem() override;

    std::optional<AudioState> state() const override { return m_state; }
    QCoro::Task<QList<AudioVolumeRead>> readOutputVolumes(QList<quint32> elements) override;
    QCoro::Task<QList<AudioMuteRead>> readOutputMutes(QList<quint32> elements) override;
    QCoro::Task<AudioElementWrite> writeOutputVolume(quint32 element, double scalar) override;
    QCoro::Task<AudioElementWrite> writeOutputMute(quint32 element, bool muted) override;
    QCoro::Task<int> setDefaultOutput(QString uid) override;

private:
    void apply(std::optional<AudioState> state);

    class Connection;
    std::optional<AudioState> m_state;
    std::unique_ptr<Connection> m_connection;
};

} // namespace mivo
