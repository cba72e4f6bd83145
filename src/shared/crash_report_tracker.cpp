#include "shared/crash_report_tracker.h"

#include "shared/device_id_provider.h"

#include <QJsonDocument>

namespace mivo {

CrashReportTracker::CrashReportTracker(std::unique_ptr<CrashReportClient> client)
    : m_client(std::move(client)) {}

CrashReportTracker::~CrashReportTracker() { m_queue.waitUntilIdle(); }

void CrashReportTracker::configure(const QString& version, const QString& build,
                                   const DeviceIDProvider& ids) {
    const QString user = ids.deviceID();
    QMutexLocker lock(&m_lock);
    if (m_isConfigured) {
        return;
    }
    m_client->start({version.isEmpty() ? QStringLiteral("?") : version,
                     build.isEmpty() ? QStringLiteral("?") : build, QStringLiteral("production")});
    m_client->setUser(user);
    m_isConfigured = true;
}

void CrashReportTracker::notifyHandledError(const QString& message, ContextMap diagnostics, const Tags& tags,
                                            const ContextMap& context, const QStringList& fingerprint) {
    {
        QMutexLocker lock(&m_lock);
        if (!m_isConfigured) {
            return;
        }
    }
    const HandledError error{kErrorDomain, 1, message};
    if (!diagnostics.contains(QStringLiteral("error_details"))) {
        if (auto details = errorDetailsJSON(tags, context, diagnostics)) {
            diagnostics.insert(QStringLiteral("error_details"), *details);
        }
    }
    m_client->notify(error, [&](HandledErrorEvent& event) {
        decorateEvent(event, message, diagnostics, tags, context, fingerprint);
        return true;
    });
}

void CrashReportTracker::decorateEvent(HandledErrorEvent& event, const QString& message,
                                       const ContextMap& diagnostics, const Tags& tags,
                                       const ContextMap& context, const QStringList& fingerprint) {
    event.severity = HandledErrorEvent::Severity::error;
    QStringList where;
    for (const auto* key : {"error_scope", "operation"}) {
        const QString value = tags.value(QString::fromLatin1(key));
        if (!value.isEmpty()) {
            where.append(value);
        }
    }
    if (!where.isEmpty()) {
        event.context = where.join(QStringLiteral(" / "));
    }
    if (!fingerprint.isEmpty()) {
        event.groupingHash = fingerprint.join(u':');
    }
    auto& tagSection = event.metadata[QStringLiteral("tags")];
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        tagSection.insert(it.key(), it.value());
    }
    auto& contextSection = event.metadata[QStringLiteral("context")];
    for (auto it = context.begin(); it != context.end(); ++it) {
        contextSection.insert(it.key(), it.value());
    }
    auto& diagnosticsSection = event.metadata[QStringLiteral("diagnostics")];
    for (auto it = diagnostics.begin(); it != diagnostics.end(); ++it) {
        diagnosticsSection.insert(it.key(), it.value());
    }
    diagnosticsSection.insert(QStringLiteral("message"), message);
}

std::optional<QString> CrashReportTracker::errorDetailsJSON(const Tags& tags, const ContextMap& context,
                                                            const ContextMap& diagnostics) {
    QJsonObject tagObject;
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        tagObject.insert(it.key(), it.value());
    }
    const auto contextObject = telemetryJsonObject(context);
    const auto diagnosticsObject = telemetryJsonObject(diagnostics);
    if (!contextObject || !diagnosticsObject) {
        return std::nullopt;
    }
    // QJsonObject keeps its keys sorted, so the compact form is deterministic.
    const QJsonObject details{
        {QStringLiteral("context"), *contextObject},
        {QStringLiteral("diagnostics"), *diagnosticsObject},
        {QStringLiteral("tags"), tagObject},
    };
    return QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
}

} // namespace mivo
