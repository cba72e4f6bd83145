#pragma once

#include "shared/serial_queue.h"
#include "shared/telemetry_value.h"

#include <QMap>
#include <QMutex>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class DeviceIDProvider;

/// A failure the program handled and survived.
struct HandledError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};

/// One handled-error event as the crash-reporting client sends it.
struct HandledErrorEvent {
    enum class Severity { error, warning, info };

    HandledError error;
    Severity severity = Severity::warning;
    /// Where it happened, in words ("persistence / initial_rule_load").
    std::optional<QString> context;
    /// What groups events of one kind of failure.
    std::optional<QString> groupingHash;
    /// Section ("tags", "context", "diagnostics") -> key -> value.
    QMap<QString, TelemetryProperties> metadata;
};

struct CrashReportConfiguration {
    QString appVersion;
    QString appBuild;
    QString releaseStage;
};

/// The crash-reporting client behind the tracker. Every call comes from the tracker's
/// delivery queue or from `configure`, one at a time.
class CrashReportClient {
public:
    virtual ~CrashReportClient() = default;

    virtual void start(const CrashReportConfiguration& configuration) = 0;
    virtual void setUser(const QString& id) = 0;
    /// Builds the event of `error`, lets `onEvent` fill it, and sends it when `onEvent` agrees.
    virtual void notify(const HandledError& error,
                        const std::function<bool(HandledErrorEvent&)>& onEvent) = 0;
};

/// The wrapper around the crash-reporting client: its configuration at launch and the shape
/// of every handled-error event. Nothing is sent before it is configured.
class CrashReportTracker final {
public:
    using ContextValue = TelemetryValue;
    using ContextMap = TelemetryProperties;
    using Tags = QMap<QString, QString>;

    static inline const QString kErrorDomain = QStringLiteral("app.mivo.handled-error");

    explicit CrashReportTracker(std::unique_ptr<CrashReportClient> client);
    ~CrashReportTracker();

    /// Starts the client once, with the device identifier as its user. An empty version or
    /// build is sent as "?". Main thread (it reads the device identifier).
    void configure(const QString& version, const QString& build, const DeviceIDProvider& ids);

    /// Sends one handled-error event; dropped while not configured. On the delivery queue.
    void notifyHandledError(const QString& message, ContextMap diagnostics, const Tags& tags,
                            const ContextMap& context, const QStringList& fingerprint);

    /// Fills the event: severity error, the context from the tags "error_scope" and
    /// "operation", the grouping hash from the fingerprint, and the metadata sections.
    static void decorateEvent(HandledErrorEvent& event, const QString& message, const ContextMap& diagnostics,
                              const Tags& tags, const ContextMap& context, const QStringList& fingerprint);

    /// {"context":…,"diagnostics":…,"tags":…} as compact JSON with sorted keys; none when a
    /// value has no JSON form (a number that is not finite).
    static std::optional<QString> errorDetailsJSON(const Tags& tags, const ContextMap& context,
                                                   const ContextMap& diagnostics);

    SerialQueue& deliveryQueue() { return m_queue; }

private:
    std::unique_ptr<CrashReportClient> m_client;
    QMutex m_lock;
    bool m_isConfigured = false;
    // Last: destroyed first, so queued reports finish while the client still exists.
    SerialQueue m_queue{QStringLiteral("app.mivo.crash-reporting")};
};

} // namespace mivo
