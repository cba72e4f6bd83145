#pragma once

#include "shared/analytics_tracker.h"
#include "shared/crash_report_tracker.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

namespace mivo {

class Settings;

/// The user's consent to keep usage events and handled errors, the boolean user default
/// "telemetryOptIn" (off unless the user turned it on). Follows the setting as it changes;
/// readable from any thread through `flag`.
class TelemetryOptIn final : public QObject {
    Q_OBJECT
public:
    static inline const QString kSettingsKey = QStringLiteral("telemetryOptIn");

    /// Main thread.
    explicit TelemetryOptIn(Settings& settings, QObject* parent = nullptr);

    bool isEnabled() const { return m_flag->load(); }
    /// The same answer, for code that may outlive this object.
    std::shared_ptr<const std::atomic<bool>> flag() const { return m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag = std::make_shared<std::atomic<bool>>(false);
};

/// The application folder "Mivo" in $XDG_DATA_HOME (~/.local/share/Mivo).
QString applicationDataFolder();

/// A JSON-lines file that only grows by whole lines, readable by the user alone. Past its size
/// limit the file moves to "<name>.1" (replacing the one before) and a new one starts.
/// One thread at a time.
class JsonLinesFile final {
public:
    static constexpr qint64 kDefaultSizeLimit = 8 * 1024 * 1024;

    explicit JsonLinesFile(QString path, qint64 sizeLimit = kDefaultSizeLimit);

    const QString& path() const { return m_path; }
    /// False when the line could not be written (the reason is logged).
    bool append(const QJsonObject& record);

private:
    bool openForAppending();

    QString m_path;
    qint64 m_sizeLimit;
    QFile m_file;
};

using WallTime = std::function<QDateTime()>;

/// The analytics client of this application: nothing leaves the machine. With the user's
/// consent each event and profile change becomes one line of "analytics.jsonl" in the
/// application folder; without it, nothing is written.
class LocalAnalyticsClient final : public AnalyticsClient {
public:
    LocalAnalyticsClient(QString filePath, std::shared_ptr<const std::atomic<bool>> consent, WallTime now);

    void initialize(std::chrono::seconds flushInterval) override;
    void setLoggingEnabled(bool enabled) override { m_logging = enabled; }
    QString distinctID() const override { return m_distinctID; }
    void createAlias(const QString& alias, const QString& distinctID) override;
    void identify(const QString& distinctID) override { m_distinctID = distinctID; }
    void registerSuperProperties(const TelemetryProperties& properties) override;
    void setPeopleProperties(const TelemetryProperties& properties) override;
    void track(const QString& event, const TelemetryProperties& properties) override;
    void flush() override;
    bool acceptsEvents() const override { return m_consent && m_consent->load(); }

private:
    void write(const QString& type, const QJsonObject& fields);

    JsonLinesFile m_file;
    std::shared_ptr<const std::atomic<bool>> m_consent;
    WallTime m_now;
    QString m_distinctID;
    TelemetryProperties m_superProperties;
    bool m_logging = false;
};

/// The crash-reporting client of this application: handled errors become lines of
/// "handled-errors.jsonl" in the application folder, with the user's consent; nothing is sent
/// anywhere. It does not capture crashes or hangs.
class LocalCrashReportClient final : public CrashReportClient {
public:
    LocalCrashReportClient(QString filePath, std::shared_ptr<const std::atomic<bool>> consent, WallTime now);

    void start(const CrashReportConfiguration& configuration) override { m_configuration = configuration; }
    void setUser(const QString& id) override { m_user = id; }
    void notify(const HandledError& error, const std::function<bool(HandledErrorEvent&)>& onEvent) override;

    /// The line written for an event.
    static std::optional<QJsonObject> record(const HandledErrorEvent& event);

private:
    JsonLinesFile m_file;
    std::shared_ptr<const std::atomic<bool>> m_consent;
    WallTime m_now;
    CrashReportConfiguration m_configuration;
    QString m_user;
};

} // namespace mivo
