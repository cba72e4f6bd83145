#include "platform/linux/pulse_audio_system.h"

#include "platform/linux/reconnect_backoff.h"
#include "platform/xdg_folders.h"

#include <QFile>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <pulse/pulseaudio.h>
#include <qcoro/qcorofuture.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcAudio, "mivo.platform.audio")

namespace mivo {

namespace {

/// How long after its socket appears a server surely listens on it.
constexpr std::chrono::milliseconds socketSettleDelay{250};

pa_usec_t microseconds(std::chrono::milliseconds delay) {
    return pa_usec_t(delay.count()) * PA_USEC_PER_MSEC;
}

/// Where a local server's socket appears: the one `PULSE_SERVER` names as "unix:/path", else
/// the session's own in the runtime folder. Empty when no file tells of the server (another
/// form of `PULSE_SERVER`, no runtime folder): then only retrying finds it.
QByteArray serverSocket() {
    const QByteArray named = qgetenv("PULSE_SERVER").trimmed();
    if (!named.isEmpty()) {
        const QByteArray path = named.startsWith("unix:") ? named.mid(5) : QByteArray();
        const bool one = !path.contains(' ') && !path.contains('\t');
        return path.startsWith('/') && one ? path : QByteArray();
    }
    const std::optional<QString> runtime = xdgRuntimeDir();
    return runtime ? QFile::encodeName(*runtime) + "/pulse/native" : QByteArray();
}

bool exists(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0;
}

/// The nearest folder of `path`'s ancestors that exists.
QByteArray nearestFolder(QByteArray path) {
    for (;;) {
        const qsizetype slash = path.lastIndexOf('/');
        path = slash <= 0 ? QByteArray("/") : path.left(slash);
        struct stat info {};
        if (path == "/" || (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))) {
            return path;
        }
    }
}

double volumeScalar(const pa_cvolume& volume) {
    return std::clamp(static_cast<double>(pa_cvolume_max(&volume)) / PA_VOLUME_NORM, 0.0, 1.0);
}

/// One write waiting for the server's answer: 0, or the server's error number; the connection
/// going before the answer came is `PA_ERR_CONNECTIONTERMINATED`.
struct PendingWrite {
    QPromise<int> promise;
    pa_operation* operation = nullptr;
    bool answered = false;

    void answer(int status) {
        answered = true;
        promise.addResult(status);
        promise.finish();
    }
    static void onSuccess(pa_context* context, int success, void* userdata) {
        auto* self = static_cast<PendingWrite*>(userdata);
        const int error = success != 0 ? 0 : pa_context_errno(context);
        self->answer(success != 0 ? 0 : (error != 0 ? error : int(PA_ERR_UNKNOWN)));
    }
    static void onState(pa_operation* operation, void* userdata) {
        auto* self = static_cast<PendingWrite*>(userdata);
        const pa_operation_state_t state = pa_operation_get_state(operation);
        if (state == PA_OPERATION_RUNNING) {
            return;
        }
        if (!self->answered) {
            self->answer(PA_ERR_CONNECTIONTERMINATED);
        }
        pa_operation_set_state_callback(operation, nullptr, nullptr);
        pa_operation_unref(operation);
        delete self;
    }
};

/// One read of the default sink, asked afresh.
struct SinkReading {
    int status = PA_ERR_CONNECTIONREFUSED;
    QByteArray name;
    pa_cvolume volume{};
    bool muted = false;
};

struct PendingRead {
    QPromise<SinkReading> promise;
    SinkReading reading;
    bool answered = false;

    void answer() {
        answered = true;
        promise.addResult(reading);
        promise.finish();
    }
    static void onSink(pa_context* context, const pa_sink_info* info, int eol, void* userdata) {
        auto* self = static_cast<PendingRead*>(userdata);
        if (self->answered) {
            return;
        }
        if (eol < 0) {
            const int error = pa_context_errno(context);
            self->reading.status = error != 0 ? error : int(PA_ERR_NOENTITY);
            self->answer();
        } else if (eol == 0 && info != nullptr) {
            self->reading.status = 0;
            self->reading.volume = info->volume;
            self->reading.muted = info->mute != 0;
        } else {
            if (self->reading.status != 0) {
                self->reading.status = PA_ERR_NOENTITY;
            }
            self->answer();
        }
    }
    static void onState(pa_operation* operation, void* userdata) {
        auto* self = static_cast<PendingRead*>(userdata);
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            return;
        }
        if (!self->answered) {
            self->reading.status = PA_ERR_CONNECTIONTERMINATED;
            self->answer();
        }
        pa_operation_set_state_callback(operation, nullptr, nullptr);
        pa_operation_unref(operation);
        delete self;
    }
};

} // namespace

/// Everything libpulse; its callbacks run on libpulse's thread with the loop's lock held.
class PulseAudioSystem::Connection {
public:
    explicit Connection(PulseAudioSystem* owner)
        : m_owner(owner)
        , m_loop(pa_threaded_mainloop_new())
        , m_socket(serverSocket()) {
        m_api = pa_threaded_mainloop_get_api(m_loop);
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            qCWarning(lcAudio) << "Cannot start the sound server connection's thread";
            return;
        }
        // The first connection is made on libpulse's thread too: nothing of it on ours.
        pa_threaded_mainloop_lock(m_loop);
        scheduleReconnect(0);
        pa_threaded_mainloop_unlock(m_loop);
    }

    ~Connection() {
        pa_threaded_mainloop_lock(m_loop);
        m_closing = true;
        if (m_retry != nullptr) {
            m_api->time_free(m_retry);
        }
        if (m_inotifyEvent != nullptr) {
            m_api->io_free(m_inotifyEvent);
        }
        if (m_inotify >= 0) {
            ::close(m_inotify);
        }
        dropContext();
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }

    /// Starts a write; `start` makes the operation (lock held) from the default sink's name, or
    /// answers none when there is nothing to write to (`PA_ERR_NOENTITY`).
    QFuture<int> write(const std::function<pa_operation*(pa_context*, const QByteArray& sink,
                                                         pa_context_success_cb_t, void*)>& start) {
        auto* pending = new PendingWrite;
        QFuture<int> future = pending->promise.future();
        pending->promise.start();
        pa_threaded_mainloop_lock(m_loop);
        const bool ready = m_context != nullptr && pa_context_get_state(m_context) == PA_CONTEXT_READY;
        if (ready) {
            pending->operation = start(m_context, m_defaultSink, &PendingWrite::onSuccess, pending);
        }
        // Once unlocked, a started write may finish and free `pending` at any moment.
        const bool started = pending->operation != nullptr;
        if (started) {
            pa_operation_set_state_callback(pending->operation, &PendingWrite::onState, pending);
        }
        pa_threaded_mainloop_unlock(m_loop);
        if (!started) {
            pending->answer(ready ? PA_ERR_NOENTITY : PA_ERR_CONNECTIONREFUSED);
            delete pending;
        }
        return future;
    }

    /// Reads the default sink's volume and mute from the server.
    QFuture<SinkReading> readDefaultSink() {
        auto* pending = new PendingRead;
        QFuture<SinkReading> future = pending->promise.future();
        pending->promise.start();
        pa_threaded_mainloop_lock(m_loop);
        const bool ready = m_context != nullptr && pa_context_get_state(m_context) == PA_CONTEXT_READY;
        pa_operation* operation = nullptr;
        if (ready && !m_defaultSink.isEmpty()) {
            pending->reading.name = m_defaultSink;
            operation = pa_context_get_sink_info_by_name(m_context, m_defaultSink.constData(),
                                                         &PendingRead::onSink, pending);
        }
        if (operation != nullptr) {
            pa_operation_set_state_callback(operation, &PendingRead::onState, pending);
        }
        pa_threaded_mainloop_unlock(m_loop);
        if (operation == nullptr) {
            pending->reading.status = ready ? PA_ERR_NOENTITY : PA_ERR_CONNECTIONREFUSED;
            pending->answer();
            delete pending;
        }
        return future;
    }

private:
    struct Refresh {
        Connection* self = nullptr;
        quint64 generation = 0;
        int outstanding = 0;
        QByteArray defaultSink;
        QByteArray defaultSource;
        AudioState state;
    };

    /// One attempt, made only when the server's socket is there: a context maps the client's
    /// shared memory pool (64 MiB) before it even looks for a server.
    void attempt() {
        dropContext();
        if (!m_socket.isEmpty() && !exists(m_socket)) {
            retryLater();
            return;
        }
        connect();
    }

    void connect() {
        m_context = pa_context_new(m_api, "Mivo");
        pa_context_set_state_callback(m_context, &Connection::onContextState, this);
        // Never spawn a server of our own. Not PA_CONTEXT_NOFAIL either: to wait for a server,
        // libpulse then connects to the session and system buses synchronously, which hangs its
        // thread (and every write behind its lock) on a bus that does not answer. Retries back
        // off instead.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            retryLater();
        }
    }

    /// Every end of an attempt without a server: a refused connect also reports the failed
    /// state, and one attempt takes one step of the schedule. With a socket to look at, the
    /// next attempt waits for a change at it instead: nothing runs while nothing changes.
    void retryLater() {
        if (m_closing || m_retry != nullptr) {
            return;
        }
        const ReconnectBackoff::Retry retry = m_backoff.failed();
        const char* reason = m_context != nullptr ? pa_strerror(pa_context_errno(m_context)) : "no socket";
        // Without its socket a local server cannot be there: wait until it is made. A socket
        // that is there (a server starting, one that went, a socket kept by the service
        // manager) is retried on the schedule.
        if (!m_socket.isEmpty() && !exists(m_socket) && watch()) {
            if (retry.logs) {
                qCInfo(lcAudio).nospace() << "No sound server (" << reason
                                          << "); connecting when one starts at " << m_socket.constData();
            }
            dropContext();
            m_justAppeared = false;
            return;
        }
        if (retry.logs) {
            qCInfo(lcAudio).nospace()
                << "No sound server (" << reason << "); trying again quietly, at most every "
                << std::chrono::duration_cast<std::chrono::minutes>(ReconnectBackoff::longestDelay).count()
                << " minutes";
        }
        // A server makes its socket a moment before it listens on it, so the attempt that its
        // appearance started may come too soon: that one is tried again shortly, once.
        const bool soon = std::exchange(m_justAppeared, false);
        scheduleReconnect(microseconds(soon ? socketSettleDelay : retry.delay));
    }

    void dropContext() {
        if (m_context == nullptr) {
            return;
        }
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
        ++m_generation;
        m_refreshing = false;
        m_refreshAgain = false;
    }

    void scheduleReconnect(pa_usec_t delay) {
        if (m_closing || m_retry != nullptr) {
            return;
        }
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), delay);
        m_retry = m_api->time_new(m_api, &when, &Connection::onRetry, this);
    }

    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        api->time_free(event);
        self->m_retry = nullptr;
        self->attempt();
    }

    /// Watches the folder where the socket appears, or its nearest ancestor that exists; false
    /// when inotify cannot.
    bool watch() {
        if (m_inotify < 0) {
            m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (m_inotify < 0) {
                return false;
            }
            m_inotifyEvent =
                m_api->io_new(m_api, m_inotify, PA_IO_EVENT_INPUT, &Connection::onFolderChange, this);
        }
        const int watch =
            ::inotify_add_watch(m_inotify, nearestFolder(m_socket).constData(),
                                IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        if (watch != m_watch) {
            unwatch();
        }
        m_watch = watch;
        return watch >= 0;
    }

    void unwatch() {
        if (m_watch >= 0) {
            ::inotify_rm_watch(m_inotify, m_watch);
            m_watch = -1;
        }
    }

    static void onFolderChange(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        alignas(inotify_event) std::array<char, 4096> events{};
        while (::read(fd, events.data(), events.size()) > 0) {
        }
        // Connecting, connected or a retry due: the change says nothing new.
        if (self->m_context != nullptr || self->m_retry != nullptr || self->m_watch < 0) {
            return;
        }
        if (exists(self->m_socket)) {
            self->unwatch();
            self->m_justAppeared = true;
            self->connect();
        } else {
            self->watch(); // a folder on the way was made or removed
        }
    }

    static void onContextState(pa_context* context, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            qCInfo(lcAudio) << "Connected to the sound server";
            self->m_backoff.connected();
            self->m_justAppeared = false;
            self->unwatch();
            pa_context_set_subscribe_callback(context, &Connection::onServerEvent, self);
            pa_operation_unref(pa_context_subscribe(
                context,
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                    PA_SUBSCRIPTION_MASK_SERVER),
                nullptr, nullptr));
            self->refresh();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->post(std::nullopt);
            self->retryLater();
            break;
        default:
            break;
        }
    }

    static void onServerEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* userdata) {
        static_cast<Connection*>(userdata)->refresh();
    }

    /// Reads the whole state anew; a change during a read makes one more read after it.
    void refresh() {
        if (m_refreshing) {
            m_refreshAgain = true;
            return;
        }
        m_refreshing = true;
        auto* refresh = new Refresh;
        refresh->self = this;
        refresh->generation = m_generation;
        pa_operation* operation = pa_context_get_server_info(m_context, &Connection::onServerInfo, refresh);
        if (operation == nullptr) {
            delete refresh;
            m_refreshing = false;
            return;
        }
        pa_operation_unref(operation);
    }

    static void onServerInfo(pa_context* context, const pa_server_info* info, void* userdata) {
        auto* refresh = static_cast<Refresh*>(userdata);
        if (info != nullptr) {
            refresh->defaultSink = info->default_sink_name != nullptr ? info->default_sink_name : "";
            refresh->defaultSource = info->default_source_name != nullptr ? info->default_source_name : "";
        }
        // Sinks (the list holds the default one) and the default source.
        refresh->outstanding = 1;
        if (auto* sinks = pa_context_get_sink_info_list(context, &Connection::onSink, refresh)) {
            pa_operation_unref(sinks);
        } else {
            refresh->outstanding = 0;
        }
        if (!refresh->defaultSource.isEmpty()) {
            if (auto* source = pa_context_get_source_info_by_name(context, refresh->defaultSource.constData(),
                                                                  &Connection::onSource, refresh)) {
                ++refresh->outstanding;
                pa_operation_unref(source);
            }
        }
        if (refresh->outstanding == 0) {
            finish(refresh);
        }
    }

    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* refresh = static_cast<Refresh*>(userdata);
        if (eol != 0 || info == nullptr) {
            if (--refresh->outstanding == 0) {
                finish(refresh);
            }
            return;
        }
        const AudioDevice device{QString::fromUtf8(info->name), QString::fromUtf8(info->description),
                                 info->index};
        refresh->state.outputDevices.append(device);
        if (refresh->defaultSink == info->name) {
            refresh->state.output = AudioEndpoint{device, volumeScalar(info->volume), info->mute != 0};
        }
    }

    static void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
        auto* refresh = static_cast<Refresh*>(userdata);
        if (eol != 0 || info == nullptr) {
            if (--refresh->outstanding == 0) {
                finish(refresh);
            }
            return;
        }
        // A sink's monitor records what plays; it is no microphone.
        if (info->monitor_of_sink == PA_INVALID_INDEX) {
            refresh->state.input = AudioEndpoint{
                {QString::fromUtf8(info->name), QString::fromUtf8(info->description), info->index},
                volumeScalar(info->volume),
                info->mute != 0};
        }
    }

    static void finish(Refresh* refresh) {
        Connection* self = refresh->self;
        if (refresh->generation == self->m_generation) {
            self->m_defaultSink = refresh->state.output ? refresh->defaultSink : QByteArray();
            self->post(std::move(refresh->state));
            self->m_refreshing = false;
            if (self->m_refreshAgain) {
                self->m_refreshAgain = false;
                self->refresh();
            }
        }
        delete refresh;
    }

    void post(std::optional<AudioState> state) const {
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, state = std::move(state)]() mutable { owner->apply(std::move(state)); },
            Qt::QueuedConnection);
    }

    PulseAudioSystem* m_owner;
    pa_threaded_mainloop* m_loop;
    pa_mainloop_api* m_api = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_retry = nullptr;
    bool m_closing = false;
    // The socket a local server listens on, watched while there is none; empty: retries only.
    QByteArray m_socket;
    int m_inotify = -1;
    int m_watch = -1;
    pa_io_event* m_inotifyEvent = nullptr;
    // The attempt under way was started by the socket's appearance.
    bool m_justAppeared = false;
    ReconnectBackoff m_backoff;
    quint64 m_generation = 0;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    // The default sink as last read, for writes.
    QByteArray m_defaultSink;
};

PulseAudioSystem::PulseAudioSystem(QObject* parent)
    : AudioSystem(parent)
    , m_connection(std::make_unique<Connection>(this)) {}

PulseAudioSystem::~PulseAudioSystem() { m_connection.reset(); }

void PulseAudioSystem::apply(std::optional<AudioState> state) {
    if (state == m_state) {
        return;
    }
    m_state = std::move(state);
    emit changed();
}

namespace {

// Futures are named and awaited on their own: GCC 12 destroys temporaries of a co_await
// expression twice.

} // namespace

QCoro::Task<QList<AudioVolumeRead>> PulseAudioSystem::readOutputVolumes(QList<quint32> elements) {
    QFuture<SinkReading> pending = m_connection->readDefaultSink();
    co_await pending;
    const SinkReading reading = pending.result();
    QList<AudioVolumeRead> reads;
    for (const quint32 element : elements) {
        if (reading.status != 0) {
            reads.append({element, reading.status, std::nullopt});
        } else if (element == 0) {
            reads.append({element, 0, double(pa_cvolume_max(&reading.volume)) / PA_VOLUME_NORM});
        } else if (element <= 2 && element <= reading.volume.channels) {
            reads.append({element, 0, double(reading.volume.values[element - 1]) / PA_VOLUME_NORM});
        } else {
            reads.append({element, PA_ERR_NOTSUPPORTED, std::nullopt});
        }
    }
    co_return reads;
}

QCoro::Task<QList<AudioMuteRead>> PulseAudioSystem::readOutputMutes(QList<quint32> elements) {
    QFuture<SinkReading> pending = m_connection->readDefaultSink();
    co_await pending;
    const SinkReading reading = pending.result();
    QList<AudioMuteRead> reads;
    for (const quint32 element : elements) {
        if (reading.status != 0) {
            reads.append({element, reading.status, std::nullopt});
        } else if (element == 0) {
            reads.append({element, 0, reading.muted});
        } else {
            reads.append({element, PA_ERR_NOTSUPPORTED, std::nullopt});
        }
    }
    co_return reads;
}

QCoro::Task<AudioElementWrite> PulseAudioSystem::writeOutputVolume(quint32 element, double scalar) {
    AudioElementWrite write;
    write.element = element;
    QFuture<SinkReading> pending = m_connection->readDefaultSink();
    co_await pending;
    const SinkReading reading = pending.result();
    if (reading.status != 0) {
        write.settableStatus = reading.status;
        co_return write;
    }
    if (element > 2 || (element > 0 && element > reading.volume.channels) ||
        !pa_cvolume_valid(&reading.volume)) {
        write.settableStatus = PA_ERR_NOTSUPPORTED;
        co_return write;
    }
    write.isSettable = true;
    const auto level = static_cast<pa_volume_t>(std::lround(std::clamp(scalar, 0.0, 4.0) * PA_VOLUME_NORM));
    pa_cvolume volume = reading.volume;
    if (element == 0 && pa_cvolume_max(&volume) == PA_VOLUME_MUTED) {
        // Silence has no balance left to keep.
        pa_cvolume_set(&volume, volume.channels, level);
    } else if (element == 0) {
        pa_cvolume_scale(&volume, level);
    } else {
        volume.values[element - 1] = level;
    }
    const QByteArray sink = reading.name;
    QFuture<int> writing = m_connection->write(
        [sink, volume](pa_context* context, const QByteArray&, pa_context_success_cb_t done, void* userdata) {
            return pa_context_set_sink_volume_by_name(context, sink.constData(), &volume, done, userdata);
        });
    co_await writing;
    write.setStatus = writing.result();
    co_return write;
}

QCoro::Task<AudioElementWrite> PulseAudioSystem::writeOutputMute(quint32 element, bool muted) {
    AudioElementWrite write;
    write.element = element;
    QFuture<SinkReading> pending = m_connection->readDefaultSink();
    co_await pending;
    const SinkReading reading = pending.result();
    if (reading.status != 0) {
        write.settableStatus = reading.status;
        co_return write;
    }
    if (element != 0) {
        write.settableStatus = PA_ERR_NOTSUPPORTED;
        co_return write;
    }
    write.isSettable = true;
    const QByteArray sink = reading.name;
    QFuture<int> writing = m_connection->write(
        [sink, muted](pa_context* context, const QByteArray&, pa_context_success_cb_t done, void* userdata) {
            return pa_context_set_sink_mute_by_name(context, sink.constData(), muted ? 1 : 0, done, userdata);
        });
    co_await writing;
    write.setStatus = writing.result();
    co_return write;
}

QCoro::Task<int> PulseAudioSystem::setDefaultOutput(QString uid) {
    const QByteArray name = uid.toUtf8();
    const bool known = m_state && std::any_of(m_state->outputDevices.begin(), m_state->outputDevices.end(),
                                              [&](const AudioDevice& device) { return device.uid == uid; });
    if (!known) {
        co_return m_state ? statusNoEntity : statusNoServer;
    }
    QFuture<int> writing = m_connection->write(
        [name](pa_context* context, const QByteArray&, pa_context_success_cb_t done, void* userdata) {
            return pa_context_set_default_sink(context, name.constData(), done, userdata);
        });
    co_await writing;
    co_return writing.result();
}

} // namespace mivo
