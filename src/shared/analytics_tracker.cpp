#include "shared/analytics_tracker.h"

#include "shared/device_id_provider.h"

#include <QThread>
#include <cmath>

namespace mivo {

AnalyticsTracker::AnalyticsTracker(std::unique_ptr<AnalyticsClient> client, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_client(std::move(client)) {}

AnalyticsTracker::~AnalyticsTracker() {
    m_delayed.clear();
    m_queue.waitUntilIdle();
}

void AnalyticsTracker::configure(bool loggingEnabled, const QString& version, const QString& build,
                                 const DeviceIDProvider& ids) {
    const QString deviceID = ids.deviceID();
    const QString appVersion = version.isEmpty() ? QStringLiteral("?") : version;
    const QString appBuild = build.isEmpty() ? QStringLiteral("?") : build;
    m_queue.async([this, loggingEnabled, deviceID, appVersion, appBuild] {
        if (m_isConfigured) {
            return;
        }
        m_client->initialize(kFlushInterval);
        m_client->setLoggingEnabled(loggingEnabled);
        const QString current = m_client->distinctID();
        if (current != deviceID && current.startsWith(u'$')) {
            m_client->createAlias(deviceID, current);
        }
        m_client->identify(deviceID);
        const TelemetryProperties versions{{QStringLiteral("app_version"), appVersion},
                                           {QStringLiteral("app_build"), appBuild}};
        m_client->registerSuperProperties(versions);
        m_client->setPeopleProperties(versions);
        m_isConfigured = true;
    });
}

bool AnalyticsTracker::reserveDelivery() {
    QMutexLocker lock(&m_pendingLock);
    if (m_pendingDeliveryCount > kMaximumPendingDeliveries - 1) {
        return false;
    }
    ++m_pendingDeliveryCount;
    return true;
}

void AnalyticsTracker::releaseDelivery() {
    QMutexLocker lock(&m_pendingLock);
    m_pendingDeliveryCount = std::max(m_pendingDeliveryCount - 1, 0);
}

int AnalyticsTracker::pendingDeliveryCount() const {
    QMutexLocker lock(&m_pendingLock);
    return m_pendingDeliveryCount;
}

void AnalyticsTracker::deliver(const QList<EventPayload>& payloads) {
    releaseDelivery();
    if (!m_isConfigured) {
        return;
    }
    for (const auto& payload : payloads) {
        m_client->track(payload.name, payload.properties.value_or(TelemetryProperties{}));
    }
}

void AnalyticsTracker::track(QList<EventPayload> payloads, double delaySeconds) {
    if (!reserveDelivery()) {
        return;
    }
    if (delaySeconds > 0 && std::isfinite(delaySeconds)) {
        const auto delay =
            std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(delaySeconds));
        scheduleDelayed(std::move(payloads), delay);
        return;
    }
    m_queue.async([this, payloads = std::move(payloads)] { deliver(payloads); });
}

void AnalyticsTracker::track(AnalyticsEvent event, std::optional<TelemetryProperties> properties,
                             double delaySeconds) {
    track(QList<EventPayload>{{analyticsEventName(event), std::move(properties)}}, delaySeconds);
}

void AnalyticsTracker::scheduleDelayed(QList<EventPayload> payloads, Clock::Duration delay) {
    // The clock's timers belong to the main thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [this, payloads = std::move(payloads), delay]() mutable {
                scheduleDelayed(std::move(payloads), delay);
            },
            Qt::QueuedConnection);
        return;
    }
    const quint64 id = m_nextDelayID++;
    m_delayed.emplace(id, m_clock.startTimer(delay, [this, id, payloads = std::move(payloads)] {
        m_queue.async([this, payloads] { deliver(payloads); });
        m_delayed.erase(id);
    }));
}

void AnalyticsTracker::trackEach(AnalyticsEvent event, const QList<TelemetryProperties>& propertyMaps) {
    if (propertyMaps.isEmpty()) {
        return;
    }
    QList<EventPayload> payloads;
    for (const auto& properties : propertyMaps) {
        payloads.append({analyticsEventName(event), properties});
    }
    track(std::move(payloads), 0);
}

void AnalyticsTracker::trackDeferred(AnalyticsEvent event, std::function<TelemetryProperties()> build) {
    // Runs report several events each: without consent, waking the queue for each to drop it
    // costs more than the rest of the reporting.
    if (!acceptsEvents() || !reserveDelivery()) {
        return;
    }
    m_queue.async([this, name = analyticsEventName(event), build = std::move(build)] {
        releaseDelivery();
        if (!m_isConfigured) {
            return;
        }
        m_client->track(name, build ? build() : TelemetryProperties{});
    });
}

void AnalyticsTracker::setUserProperties(TelemetryProperties properties) {
    m_queue.async([this, properties = std::move(properties)] {
        if (m_isConfigured) {
            m_client->setPeopleProperties(properties);
        }
    });
}

QCoro::Task<void> AnalyticsTracker::flush() {
    co_await m_queue.run([this] {
        if (m_isConfigured) {
            m_client->flush();
        }
    });
}

} // namespace mivo
