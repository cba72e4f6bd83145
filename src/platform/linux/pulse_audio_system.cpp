#include "platform/linux/pulse_audio_system.h"

#include "platform/linux/reconnect_backoff.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <algorithm>
#include <cmath>
#include <functional>
#include <pulse/pulseaudio.h>
#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcAudio, "mivo.platform.audio")

namespace mivo {

namespace {

pa_usec_t microseconds(std::chrono::milliseconds delay) {
    return pa_usec_t(delay.count()) * PA_USEC_PER_MSEC;
}

double volumeScalar(const pa_cvolume& volume) {
    return std::clamp(static_cast<double>(pa_cvolume_max(&volume)) / PA_VOLUME_NORM, 0.0, 1.0);
}

/// One write waiting for the server's answer; resolves false when the operation is cancelled
/// (the connection went) before the answer came.
struct PendingWrite {
    QPromise<bool> promise;
    pa_operation* operation = nullptr;
    bool answered = false;

    static void onSuccess(pa_context*, int success, void* userdata) {
        auto* self = static_cast<PendingWrite*>(userdata);
        self->answered = true;
        self->promise.addResult(success != 0);
        self->promise.finish();
    }
    static void onState(pa_operation* operation, void* userdata) {
        auto* self = static_cast<PendingWrite*>(userdata);
        const pa_operation_state_t state = pa_operation_get_state(operation);
        if (state == PA_OPERATION_RUNNING) {
            return;
        }
        if (!self->answered) {
            self->promise.addResult(false);
            self->promise.finish();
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
        , m_loop(pa_threaded_mainloop_new()) {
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
        dropContext();
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }

    /// Starts a write on the default sink; `start` makes the operation (lock held).
    QFuture<bool>
    write(const std::function<pa_operation*(pa_context*, const QByteArray& sink, const pa_cvolume& volume,
                                            pa_context_success_cb_t, void*)>& start) {
        auto* pending = new PendingWrite;
        QFuture<bool> future = pending->promise.future();
        pending->promise.start();
        pa_threaded_mainloop_lock(m_loop);
        if (m_context != nullptr && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            pending->operation =
                start(m_context, m_defaultSink, m_defaultSinkVolume, &PendingWrite::onSuccess, pending);
        }
        // Once unlocked, a started write may finish and free `pending` at any moment.
        const bool started = pending->operation != nullptr;
        if (started) {
            pa_operation_set_state_callback(pending->operation, &PendingWrite::onState, pending);
        }
        pa_threaded_mainloop_unlock(m_loop);
        if (!started) {
            pending->promise.addResult(false);
            pending->promise.finish();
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
        pa_cvolume sinkVolume{};
        AudioState state;
    };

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
    /// state, and one attempt takes one step of the schedule.
    void retryLater() {
        if (m_closing || m_retry != nullptr) {
            return;
        }
        const ReconnectBackoff::Retry retry = m_backoff.failed();
        if (retry.logs) {
            qCInfo(lcAudio).nospace()
                << "No sound server (" << pa_strerror(pa_context_errno(m_context))
                << "); trying again quietly, at most every "
                << std::chrono::duration_cast<std::chrono::minutes>(ReconnectBackoff::longestDelay).count()
                << " minutes";
        }
        scheduleReconnect(microseconds(retry.delay));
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
        self->dropContext();
        self->connect();
    }

    static void onContextState(pa_context* context, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            qCInfo(lcAudio) << "Connected to the sound server";
            self->m_backoff.connected();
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
            refresh->sinkVolume = info->volume;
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
            self->m_defaultSinkVolume = refresh->sinkVolume;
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
    ReconnectBackoff m_backoff;
    quint64 m_generation = 0;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    // The default sink as last read, for writes.
    QByteArray m_defaultSink;
    pa_cvolume m_defaultSinkVolume{};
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

QCoro::Task<bool> PulseAudioSystem::setOutputVolume(double volume) {
    const auto level = static_cast<pa_volume_t>(std::lround(std::clamp(volume, 0.0, 1.0) * PA_VOLUME_NORM));
    QFuture<bool> future =
        m_connection->write([level](pa_context* context, const QByteArray& sink, const pa_cvolume& current,
                                    pa_context_success_cb_t done, void* userdata) -> pa_operation* {
            if (sink.isEmpty() || !pa_cvolume_valid(&current)) {
                return nullptr;
            }
            pa_cvolume scaled = current;
            pa_cvolume_scale(&scaled, level);
            return pa_context_set_sink_volume_by_name(context, sink.constData(), &scaled, done, userdata);
        });
    co_await future;
    co_return future.resultCount() > 0 && future.result();
}

QCoro::Task<bool> PulseAudioSystem::setOutputMuted(bool muted) {
    QFuture<bool> future =
        m_connection->write([muted](pa_context* context, const QByteArray& sink, const pa_cvolume&,
                                    pa_context_success_cb_t done, void* userdata) -> pa_operation* {
            if (sink.isEmpty()) {
                return nullptr;
            }
            return pa_context_set_sink_mute_by_name(context, sink.constData(), muted ? 1 : 0, done, userdata);
        });
    co_await future;
    co_return future.resultCount() > 0 && future.result();
}

QCoro::Task<bool> PulseAudioSystem::setDefaultOutput(QString uid) {
    const QByteArray name = uid.toUtf8();
    const bool known = m_state && std::any_of(m_state->outputDevices.begin(), m_state->outputDevices.end(),
                                              [&](const AudioDevice& device) { return device.uid == uid; });
    if (!known) {
        co_return false;
    }
    QFuture<bool> future =
        m_connection->write([name](pa_context* context, const QByteArray&, const pa_cvolume&,
                                   pa_context_success_cb_t done, void* userdata) -> pa_operation* {
            return pa_context_set_default_sink(context, name.constData(), done, userdata);
        });
    co_await future;
    co_return future.resultCount() > 0 && future.result();
}

} // namespace mivo
