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

/// One element's volume as read: `scalar` only when `status` is 0.
struct AudioVolumeRead {
    quint32 element = 0;
    int status = 0;
    std::optional<double> scalar;

    friend bool operator==(const AudioVolumeRead&, const AudioVolumeRead&) = default;
};

/// One element's mute as read: `muted` only when `status` is 0.
struct AudioMuteRead {
    quint32 element = 0;
    int status = 0;
    std::optional<bool> muted;

    friend bool operator==(const AudioMuteRead&, const AudioMuteRead&) = default;
};

/// One element's write: whether it could be written and, when a write was made, its status.
struct AudioElementWrite {
    quint32 element = 0;
    int settableStatus = 0;
    bool isSettable = false;
    std::optional<int> setStatus;

    friend bool operator==(const AudioElementWrite&, const AudioElementWrite&) = default;
};

/// The sound server's devices, volume and mute, kept current from its change events.
/// Main thread; writes complete there but never block it.
class AudioSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// As of the last change event; none while no sound server answers.
    virtual std::optional<AudioState> state() const = 0;

    /// Statuses of the element reads and writes: 0, or the sound server's error number.
    static constexpr int statusOK = 0;
    /// No such device (libpulse's PA_ERR_NOENTITY).
    static constexpr int statusNoEntity = 5;
    /// No sound server (PA_ERR_CONNECTIONREFUSED).
    static constexpr int statusNoServer = 6;
    /// The element has no such property (PA_ERR_NOTSUPPORTED).
    static constexpr int statusNotSupported = 19;

    /// The elements of the default output: 0 is the device as a whole (its volume is its loudest
    /// channel's), 1 and 2 its first two channels. Volume is a scalar, the level divided by
    /// the server's normal level (may exceed 1 when amplified); mute belongs to element 0 only.
    /// Each read asks the server afresh.
    virtual QCoro::Task<QList<AudioVolumeRead>> readOutputVolumes(QList<quint32> elements) = 0;
    virtual QCoro::Task<QList<AudioMuteRead>> readOutputMutes(QList<quint32> elements) = 0;
    /// Writes one element's volume: element 0 scales every channel so that the loudest has
    /// `scalar`, keeping the balance; 1 and 2 set that channel alone. Settable while the
    /// default output exists and has the element.
    virtual QCoro::Task<AudioElementWrite> writeOutputVolume(quint32 element, double scalar) = 0;
    virtual QCoro::Task<AudioElementWrite> writeOutputMute(quint32 element, bool muted) = 0;
    /// Makes the output device `uid` the default; answers 0 or the server's error
    /// (`statusNoEntity` when there is no such device).
    virtual QCoro::Task<int> setDefaultOutput(QString uid) = 0;

signals:
    /// A default device, a volume, a mute state or the device list changed; `state()` already
    /// gives the new state. Also emitted when the server comes or goes. Main thread.
    void changed();
};

} // namespace mivo
