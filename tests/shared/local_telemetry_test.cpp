#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/error_reporter.h"
#include "shared/local_telemetry.h"
#include "simulated_platform_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

QList<QJsonObject> readLines(const QString& path) {
    QFile file(path);
    QList<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            lines.append(QJsonDocument::fromJson(line).object());
        }
    }
    return lines;
}

const WallTime kFixedTime = [] {
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
};

class LocalTelemetry : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MemorySettings settings;
    TelemetryOptIn optIn{settings};
    DeviceIDProvider ids{settings, dir.filePath(QStringLiteral("no-machine-id"))};
    QString analyticsPath = dir.filePath(QStringLiteral("Mivo/analytics.jsonl"));
    QString errorsPath = dir.filePath(QStringLiteral("Mivo/handled-errors.jsonl"));
};

} // namespace

TEST_F(LocalTelemetry, NothingIsWrittenUntilTheUserOptsIn) {
    SimulatedClock clock;
    AnalyticsTracker tracker(std::make_unique<LocalAnalyticsClient>(analyticsPath, optIn.flag(), kFixedTime),
                             clock);
    tracker.configure(false, QStringLiteral("1.0"), QStringLiteral("3"), ids);
    tracker.track(AnalyticsEvent::appLaunched);
    tracker.deliveryQueue().waitUntilIdle();
    EXPECT_FALSE(QFile::exists(analyticsPath));

    settings.setValue(TelemetryOptIn::kSettingsKey, true);
    tracker.track(AnalyticsEvent::sidebarClickRule, TelemetryProperties{{"rule_id", QStringLiteral("R1")}});
    tracker.deliveryQueue().waitUntilIdle();
    const auto lines = readLines(analyticsPath);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value("type").toString(), "event");
    EXPECT_EQ(lines[0].value("event").toString(), "Sidebar - Click Rule");
    EXPECT_EQ(lines[0].value("distinct_id").toString(), ids.deviceID());
    EXPECT_EQ(lines[0].value("time").toString(), "2024-05-01T12:00:00.000Z");
    const auto properties = lines[0].value("properties").toObject();
    EXPECT_EQ(properties.value("rule_id").toString(), "R1");
    EXPECT_EQ(properties.value("app_version").toString(), "1.0");
    EXPECT_EQ(properties.value("app_build").toString(), "3");
    EXPECT_EQ(QFile(analyticsPath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
        << "readable by the user alone";

    settings.setValue(TelemetryOptIn::kSettingsKey, false);
    tracker.track(AnalyticsEvent::appTerminated);
    tracker.deliveryQueue().waitUntilIdle();
    EXPECT_EQ(readLines(analyticsPath).size(), 1);
}

TEST_F(LocalTelemetry, HandledErrorsBecomeLines) {
    settings.setValue(TelemetryOptIn::kSettingsKey, true);
    CrashReportTracker tracker(
        std::make_unique<LocalCrashReportClient>(errorsPath, optIn.flag(), kFixedTime));
    tracker.configure(QStringLiteral("1.0"), QStringLiteral("3"), ids);
    ErrorReporter reporter(tracker, [] { return false; });
    auto report = ErrorReporter::Report::at();
    report.message = QStringLiteral("Could not open /home/alice/rules.json");
    report.tags = {{"error_scope", "persistence"}};
    report.fingerprint = {"persistence"};
    reporter.report(report);
    tracker.deliveryQueue().waitUntilIdle();

    const auto lines = readLines(errorsPath);
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject line = lines[0];
    EXPECT_EQ(line.value("error").toObject().value("domain").toString(), "app.mivo.handled-error");
    EXPECT_EQ(line.value("error").toObject().value("message").toString(), "Could not open <path>");
    EXPECT_EQ(line.value("severity").toString(), "error");
    EXPECT_EQ(line.value("context").toString(), "persistence");
    EXPECT_EQ(line.value("grouping_hash").toString(), "persistence");
    EXPECT_EQ(line.value("user").toString(), ids.deviceID());
    EXPECT_EQ(line.value("app").toObject().value("release_stage").toString(), "production");
    EXPECT_TRUE(line.value("metadata").toObject().value("diagnostics").toObject().contains("error_details"));
    EXPECT_FALSE(QString::fromUtf8(QJsonDocument(line).toJson()).contains("alice"));
}

TEST_F(LocalTelemetry, AFullFileMovesAsideAndANonFiniteNumberIsNeverWritten) {
    const QString path = dir.filePath(QStringLiteral("small.jsonl"));
    JsonLinesFile file(path, 120);
    const QJsonObject record{{"text", QString(40, u'x')}};
    EXPECT_TRUE(file.append(record));
    EXPECT_TRUE(file.append(record));
    EXPECT_TRUE(file.append(record));
    EXPECT_EQ(readLines(path).size(), 1);
    EXPECT_EQ(readLines(path + ".1").size(), 2);

    settings.setValue(TelemetryOptIn::kSettingsKey, true);
    LocalAnalyticsClient client(analyticsPath, optIn.flag(), kFixedTime);
    client.track(QStringLiteral("Canvas - Zoom"), {{"scale", std::numeric_limits<double>::infinity()}});
    client.track(QStringLiteral("Canvas - Zoom"), {{"scale", 2.0}});
    const auto lines = readLines(analyticsPath);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value("properties").toObject().value("scale").toDouble(), 2.0);
}
