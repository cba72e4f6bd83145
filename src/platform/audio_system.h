#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// A sound device as the user picks it.
struct AudioDevice {
    /// Stable identifier of the device (the sound server's device name).
    QString uid;
    /// The name shown to the user.
    QString name;
    /// The sound server's number for the device while it exists (a sink's or source's index).
    quint32 index = 0;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

/// The default device of one direction and its level.
struct AudioEndpoint {
    AudioDevice device;
    /// 0 to 1; none when the device has no volume.
    std::optional<double> volume;
    std::optional<bool> muted;

    friend bool operator==(const AudioEndpoint&, const AudioEndpoint&) = default;
};

struct AudioState {
    /// None when there is no default device of that direction. A source that only records
    /// what an output plays is no input device.
    std::optional<AudioEndpoint> output;
    std::optional<AudioEndpoint> input;
    /// Every output device, in the server's order.
    QList<AudioDevice> outputDevices;

    friend bool operator==(const AudioState&, const AudioState&) = default;
};

/// The sound server's devices, volume and mute, kept current from its change events.
/// Main thread; writes complete there but never block it.
class AudioSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// As of the last change event; none while no sound server answers.
    virtual std::optional<AudioState> state() const = 0;

    /// Sets the default output's volume (limited to 0 to 1, keeping the balance between
    /// channels). False when there is no server or no default output, or the server refused.
    virtual QCoro::Task<bool> setOutputVolume(double volume) = 0;
    /// Mutes or unmutes the default output; false as for the volume.
    virtual QCoro::Task<bool> setOutputMuted(bool muted) = 0;
    /// Makes the output device `uid` the default; false when there is no such device.
    virtual QCoro::Task<bool> setDefaultOutput(QString uid) = 0;

signals:
    /// A default device, a volume, a mute state or the device list changed; `state()` already
    /// gives the new state. Also emitted when the server comes or goes. Main thread.
    void changed();
};

} // namespace mivo
