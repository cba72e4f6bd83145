#include "shared/local_telemetry.h"

#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUuid>

Q_LOGGING_CATEGORY(lcTelemetry, "mivo.shared.telemetry")

namespace mivo {

TelemetryOptIn::TelemetryOptIn(Settings& settings, QObject* parent)
    : QObject(parent) {
    m_flag->store(settings.boolValue(kSettingsKey, false));
    connect(&settings, &Settings::changed, this, [this, &settings](const QString& key) {
        if (key == kSettingsKey) {
            m_flag->store(settings.boolValue(kSettingsKey, false));
        }
    });
}

QString applicationDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Mivo");
}

JsonLinesFile::JsonLinesFile(QString path, qint64 sizeLimit)
    : m_path(std::move(path))
    , m_sizeLimit(sizeLimit)
    , m_file(m_path) {}

bool JsonLinesFile::openForAppending() {
    if (m_file.isOpen()) {
        return true;
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        qCWarning(lcTelemetry) << "Could not create the folder of" << m_path;
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcTelemetry) << "Could not open" << m_path << m_file.errorString();
        return false;
    }
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool JsonLinesFile::append(const QJsonObject& record) {
    const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    if (!openForAppending()) {
        return false;
    }
    if (m_file.size() > 0 && m_file.size() + line.size() > m_sizeLimit) {
        m_file.close();
        const QString previous = m_path + QStringLiteral(".1");
        QFile::remove(previous);
        if (!QFile::rename(m_path, previous)) {
            qCWarning(lcTelemetry) << "Could not move" << m_path << "aside; starting it afresh";
            QFile::remove(m_path);
        }
        if (!openForAppending()) {
            return false;
        }
    }
    // A line goes out whole or the file is cut back, so a reader never meets half a record.
    const qint64 before = m_file.size();
    if (m_file.write(line) != line.size() || !m_file.flush()) {
        qCWarning(lcTelemetry) << "Could not write to" << m_path << m_file.errorString();
        m_file.resize(before);
        m_file.close();
        return false;
    }
    return true;
}

namespace {

QJsonObject withTime(QJsonObject record, const WallTime& now) {
    if (now) {
        record.insert(QStringLiteral("time"), now().toUTC().toString(Qt::ISODateWithMs));
    }
    return record;
}

} // namespace

LocalAnalyticsClient::LocalAnalyticsClient(QString filePath, std::shared_ptr<const std::atomic<bool>> consent,
                                           WallTime now)
    : m_file(std::move(filePath))
    , m_consent(std::move(consent))
    , m_now(std::move(now))
    // Until it is told who the user is, the client records under an id of its own.
    , m_distinctID(u'$' + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

void LocalAnalyticsClient::initialize(std::chrono::seconds) {
    // Lines are written as they come; there is no batch to flush on a schedule.
}

void LocalAnalyticsClient::createAlias(const QString& alias, const QString&) { m_distinctID = alias; }

void LocalAnalyticsClient::registerSuperProperties(const TelemetryProperties& properties) {
    m_superProperties.insert(properties);
}

void LocalAnalyticsClient::write(const QString& type, const QJsonObject& fields) {
    if (!m_consent || !m_consent->load()) {
        return;
    }
    QJsonObject record = fields;
    record.insert(QStringLiteral("type"), type);
    record.insert(QStringLiteral("distinct_id"), m_distinctID);
    if (m_file.append(withTime(record, m_now)) && m_logging) {
        qCDebug(lcTelemetry) << "Recorded" << type << fields.value(QStringLiteral("event")).toString();
    }
}

void LocalAnalyticsClient::setPeopleProperties(const TelemetryProperties& properties) {
    auto json = telemetryJsonObject(properties);
    if (!json) {
        qCWarning(lcTelemetry) << "Dropped profile properties holding a number that is not finite";
        return;
    }
    write(QStringLiteral("profile"), {{QStringLiteral("properties"), *json}});
}

void LocalAnalyticsClient::track(const QString& event, const TelemetryProperties& properties) {
    // Without consent nothing is written: the line is not worth building.
    if (!m_consent || !m_consent->load()) {
        return;
    }
    TelemetryProperties all = m_superProperties;
    all.insert(properties);
    auto json = telemetryJsonObject(all);
    if (!json) {
        qCWarning(lcTelemetry) << "Dropped the event" << event << "holding a number that is not finite";
        return;
    }
    write(QStringLiteral("event"), {{QStringLiteral("event"), event}, {QStringLiteral("properties"), *json}});
}

void LocalAnalyticsClient::flush() {
    // Every line is flushed as it is written.
}

LocalCrashReportClient::LocalCrashReportClient(QString filePath,
                                               std::shared_ptr<const std::atomic<bool>> consent, WallTime now)
    : m_file(std::move(filePath))
    , m_consent(std::move(consent))
    , m_now(std::move(now)) {}

std::optional<QJsonObject> LocalCrashReportClient::record(const HandledErrorEvent& event) {
    QJsonObject metadata;
    for (auto it = event.metadata.begin(); it != event.metadata.end(); ++it) {
        auto section = telemetryJsonObject(it.value());
        if (!section) {
            return std::nullopt;
        }
        metadata.insert(it.key(), *section);
    }
    QJsonObject record{
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("domain"), event.error.domain},
                                              {QStringLiteral("code"), event.error.code},
                                              {QStringLiteral("message"), event.error.localizedDescription}}},
        {QStringLiteral("severity"),
         event.severity == HandledErrorEvent::Severity::error     ? QStringLiteral("error")
         : event.severity == HandledErrorEvent::Severity::warning ? QStringLiteral("warning")
                                                                  : QStringLiteral("info")},
        {QStringLiteral("metadata"), metadata},
    };
    if (event.context) {
        record.insert(QStringLiteral("context"), *event.context);
    }
    if (event.groupingHash) {
        record.insert(QStringLiteral("grouping_hash"), *event.groupingHash);
    }
    return record;
}

void LocalCrashReportClient::notify(const HandledError& error,
                                    const std::function<bool(HandledErrorEvent&)>& onEvent) {
    HandledErrorEvent event;
    event.error = error;
    if (onEvent && !onEvent(event)) {
        return;
    }
    if (!m_consent || !m_consent->load()) {
        return;
    }
    auto line = record(event);
    if (!line) {
        qCWarning(lcTelemetry) << "Dropped a handled-error report holding a number that is not finite";
        return;
    }
    line->insert(QStringLiteral("app"),
                 QJsonObject{{QStringLiteral("version"), m_configuration.appVersion},
                             {QStringLiteral("build"), m_configuration.appBuild},
                             {QStringLiteral("release_stage"), m_configuration.releaseStage}});
    line->insert(QStringLiteral("user"), m_user);
    m_file.append(withTime(*line, m_now));
}

} // namespace mivo
