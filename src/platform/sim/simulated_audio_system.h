#pragma once

#include "platform/audio_system.h"

#include <array>

namespace mivo {

/// One element of the simulated default output (0: the device, 1 and 2: its channels).
struct SimulatedOutputElement {
    /// None: the element has no volume (reads answer `statusNotSupported`).
    std::optional<double> volume;
    bool volumeSettable = true;
    /// What a volume write answers; a non-zero status leaves the volume as it was.
    int volumeWriteStatus = AudioSystem::statusOK;
    /// A volume write stores this instead of the value written (a device that rounds).
    std::optional<double> storesVolume;
    /// None: the element has no mute.
    std::optional<bool> muted;
    bool muteSettable = true;
    int muteWriteStatus = AudioSystem::statusOK;
    /// A mute write stores this instead of the value written.
    std::optional<bool> storesMute;
};

/// A sound server a test sets up. Starts with one output "Speakers" (volume 0.5 on the device
/// and both channels, not muted) and one input "Microphone" (volume 0.5). Writes apply at once
/// and announce the change; the state's output volume and mute are element 0's.
class SimulatedAudioSystem final : public AudioSystem {
    Q_OBJECT
public:
    SimulatedAudioSystem(QObject* parent = nullptr);

    std::optional<AudioState> state() const override { return m_state; }
    QCoro::Task<QList<AudioVolumeRead>> readOutputVolumes(QList<quint32> elements) override;
    QCoro::Task<QList<AudioMuteRead>> readOutputMutes(QList<quint32> elements) override;
    QCoro::Task<AudioElementWrite> writeOutputVolume(quint32 element, double scalar) override;
    QCoro::Task<AudioElementWrite> writeOutputMute(quint32 element, bool muted) override;
    QCoro::Task<int> setDefaultOutput(QString uid) override;

    /// Replaces the whole state (none: no sound server) and announces it; element 0 takes the
    /// output's volume and mute.
    void setState(std::optional<AudioState> state);
    /// Replaces the default output's elements and announces the change.
    void setOutputElements(const std::array<SimulatedOutputElement, 3>& elements);
    const std::array<SimulatedOutputElement, 3>& outputElements() const { return m_elements; }
    /// While set, every write answers this status (0: writes apply).
    void setWriteStatus(int status) { m_writeStatus = status; }
    /// Every element write made, in order ("volume" or "mute", element, value).
    struct Write {
        QString property;
        quint32 element = 0;
        double value = 0;
        friend bool operator==(const Write&, const Write&) = default;
    };
    const QList<Write>& writes() const { return m_writes; }
    /// The default outputs set, in order.
    const QStringList& defaultOutputsSet() const { return m_defaultsSet; }

private:
    void syncState();
    bool hasOutput() const { return m_state && m_state->output; }

    std::optional<AudioState> m_state;
    std::array<SimulatedOutputElement, 3> m_elements;
    int m_writeStatus = statusOK;
    QList<Write> m_writes;
    QStringList m_defaultsSet;
};

} // namespace mivo
