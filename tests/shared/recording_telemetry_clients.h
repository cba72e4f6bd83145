#pragma once

#include "shared/analytics_tracker.h"
#include "shared/crash_report_tracker.h"

#include <QMutex>
#include <QStringList>
#include <atomic>

namespace mivo::test {

/// An analytics client that records every call; shared state, so a test keeps a handle after
/// handing the client over.
struct RecordedAnalytics {
    QMutex mutex;
    QStringList calls;
    QList<std::pair<QString, TelemetryProperties>> events;
    QString distinctID = QStringLiteral("$anonymous");
    std::atomic<bool> acceptsEvents{true};
};

class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    explicit RecordingAnalyticsClient(std::shared_ptr<RecordedAnalytics> record)
        : m_record(std::move(record)) {}

    void initialize(std::chrono::seconds interval) override {
        note(QStringLiteral("initialize %1").arg(interval.count()));
    }
    void setLoggingEnabled(bool enabled) override { note(QStringLiteral("logging %1").arg(enabled)); }
    QString distinctID() const override {
        QMutexLocker lock(&m_record->mutex);
        return m_record->distinctID;
    }
    void createAlias(const QString& alias, const QString& id) override {
        note(QStringLiteral("alias %1 %2").arg(alias, id));
    }
    void identify(const QString& id) override { note(QStringLiteral("identify %1").arg(id)); }
    void registerSuperProperties(const TelemetryProperties& p) override {
        note(QStringLiteral("super %1").arg(QStringList(p.keys()).join(u',')));
    }
    void setPeopleProperties(const TelemetryProperties& p) override {
        note(QStringLiteral("people %1").arg(QStringList(p.keys()).join(u',')));
    }
    bool acceptsEvents() const override { return m_record->acceptsEvents.load(); }
    void track(const QString& event, const TelemetryProperties& p) override {
        QMutexLocker lock(&m_record->mutex);
        m_record->events.append({event, p});
    }
    void flush() override { note(QStringLiteral("flush")); }

private:
    void note(const QString& call) {
        QMutexLocker lock(&m_record->mutex);
        m_record->calls.append(call);
    }
    std::shared_ptr<RecordedAnalytics> m_record;
};

struct RecordedCrashReports {
    QMutex mutex;
    std::optional<CrashReportConfiguration> configuration;
    QString user;
    QList<HandledErrorEvent> events;
};

class RecordingCrashReportClient final : public CrashReportClient {
public:
    explicit RecordingCrashReportClient(std::shared_ptr<RecordedCrashReports> record)
        : m_record(std::move(record)) {}

    void start(const CrashReportConfiguration& configuration) override {
        QMutexLocker lock(&m_record->mutex);
        m_record->configuration = configuration;
    }
    void setUser(const QString& id) override {
        QMutexLocker lock(&m_record->mutex);
        m_record->user = id;
    }
    void notify(const HandledError& error, const std::function<bool(HandledErrorEvent&)>& onEvent) override {
        HandledErrorEvent event;
        event.error = error;
        if (onEvent(event)) {
            QMutexLocker lock(&m_record->mutex);
            m_record->events.append(event);
        }
    }

private:
    std::shared_ptr<RecordedCrashReports> m_record;
};

} // namespace mivo::test
