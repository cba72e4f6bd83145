#pragma once

#include "platform/clock.h"
#include "shared/analytics_event.h"
#include "shared/serial_queue.h"
#include "shared/telemetry_value.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace mivo {

class DeviceIDProvider;

/// The usage-analytics client behind the tracker. Every call comes from the tracker's
/// delivery queue, one at a time.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    virtual void initialize(std::chrono::seconds flushInterval) = 0;
    virtual void setLoggingEnabled(bool enabled) = 0;
    /// The id events are currently recorded under; one the client made up starts with "$".
    virtual QString distinctID() const = 0;
    virtual void createAlias(const QString& alias, const QString& distinctID) = 0;
    virtual void identify(const QString& distinctID) = 0;
    /// Properties sent with every later event.
    virtual void registerSuperProperties(const TelemetryProperties& properties) = 0;
    virtual void setPeopleProperties(const TelemetryProperties& properties) = 0;
    virtual void track(const QString& event, const TelemetryProperties& properties) = 0;
    virtual void flush() = 0;
    /// Whether an event tracked now could be recorded at all (a client without the user's
    /// consent records none). The one call that may come from any thread.
    virtual bool acceptsEvents() const { return true; }
};

/// The one entry for reporting usage events. Reporting never slows the caller: a call costs
/// a counter under a lock and a hand-off to the delivery queue ("app.mivo.analytics.delivery"),
/// which calls the client. At most 500 deliveries wait at a time; calls beyond that are
/// dropped whole. Until `configure` reached the queue, deliveries are counted and dropped.
///
/// Tracking calls may come from any thread. Lives on the main thread (delayed deliveries wait
/// on its clock there).
class AnalyticsTracker final : public QObject {
    Q_OBJECT
public:
    struct EventPayload {
        QString name;
        std::optional<TelemetryProperties> properties;
    };

    static constexpr int kMaximumPendingDeliveries = 500;
    static constexpr std::chrono::seconds kFlushInterval{60};

    AnalyticsTracker(std::unique_ptr<AnalyticsClient> client, Clock& clock, QObject* parent = nullptr);
    /// Drops deliveries still waiting for their delay and runs what is queued.
    ~AnalyticsTracker() override;

    /// Configures the client once, on the delivery queue, with the device identifier read
    /// here. An empty version or build is sent as "?". Main thread.
    void configure(bool loggingEnabled, const QString& version, const QString& build,
                   const DeviceIDProvider& ids);

    /// One counted delivery of all payloads, at once or after `delaySeconds` (above 0).
    void track(QList<EventPayload> payloads, double delaySeconds = 0);
    void track(AnalyticsEvent event, std::optional<TelemetryProperties> properties = std::nullopt,
               double delaySeconds = 0);
    /// One payload per property map, all named by the event, in one delivery; an empty list
    /// does nothing.
    void trackEach(AnalyticsEvent event, const QList<TelemetryProperties>& propertyMaps);
    /// One counted delivery whose properties `build` makes on the delivery queue (not at all
    /// while the client is not configured). Nothing is queued while the client accepts no
    /// events.
    void trackDeferred(AnalyticsEvent event, std::function<TelemetryProperties()> build);
    /// Whether the client accepts events now; callers skip building what would be dropped.
    /// Any thread.
    bool acceptsEvents() const { return m_client->acceptsEvents(); }
    /// Sets properties of the user's profile; neither counted nor limited.
    void setUserProperties(TelemetryProperties properties);
    /// Completes once everything queued before it reached the client and the client flushed.
    /// Main thread.
    QCoro::Task<void> flush();

    int pendingDeliveryCount() const;
    SerialQueue& deliveryQueue() { return m_queue; }

private:
    /// Takes a delivery slot; false when 500 are pending.
    bool reserveDelivery();
    void releaseDelivery();
    void deliver(const QList<EventPayload>& payloads);
    void scheduleDelayed(QList<EventPayload> payloads, Clock::Duration delay);

    Clock& m_clock;
    // Touched only on the delivery queue.
    std::unique_ptr<AnalyticsClient> m_client;
    bool m_isConfigured = false;

    mutable QMutex m_pendingLock;
    int m_pendingDeliveryCount = 0;

    // Main thread.
    quint64 m_nextDelayID = 1;
    std::map<quint64, ClockTimer> m_delayed;

    // Last: destroyed first, so queued calls finish while the client still exists.
    SerialQueue m_queue{QStringLiteral("app.mivo.analytics.delivery")};
};

} // namespace mivo
