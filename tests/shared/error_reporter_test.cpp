#include "recording_telemetry_clients.h"
#include "shared/device_id_provider.h"
#include "shared/error_reporter.h"
#include "simulated_platform_fixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QSemaphore>
#include <gtest/gtest.h>

using namespace mivo;
using Tags = CrashReportTracker::Tags;
using ContextMap = CrashReportTracker::ContextMap;

namespace {

class ErrorReporting : public ::testing::Test {
protected:
    void configure() { tracker.configure(QStringLiteral("1.2"), QString(), ids); }
    void drain() { tracker.deliveryQueue().waitUntilIdle(); }
    QList<HandledErrorEvent> events() {
        QMutexLocker lock(&record->mutex);
        return record->events;
    }

    MemorySettings settings;
    DeviceIDProvider ids{settings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<test::RecordedCrashReports> record = std::make_shared<test::RecordedCrashReports>();
    CrashReportTracker tracker{std::make_unique<test::RecordingCrashReportClient>(record)};
    ErrorReporter reporter{tracker, [] {
                               return false;
                           }};
};

ErrorReporter::Report sampleReport() {
    auto report = ErrorReporter::Report::at();
    report.message = QStringLiteral("The rules could not be loaded.");
    report.tags = {{"error_scope", "persistence"}, {"operation", "initial_rule_load"}};
    report.context = {{"rule_id", QStringLiteral("6F1C")}, {"duration", 0.25}};
    report.diagnostics = {{"source_line", qint64(1)}, {"code", QStringLiteral("decode_failed")}};
    report.fingerprint = {"persistence", "initial_rule_load", "decode_failed"};
    return report;
}

} // namespace

TEST_F(ErrorReporting, BuildsTheHandledErrorEvent) {
    configure();
    const auto report = sampleReport();
    reporter.report(report);
    drain();
    ASSERT_EQ(events().size(), 1);
    const HandledErrorEvent event = events().first();
    EXPECT_EQ(event.error.domain, "app.mivo.handled-error");
    EXPECT_EQ(event.error.code, 1);
    EXPECT_EQ(event.error.localizedDescription, report.message);
    EXPECT_EQ(event.severity, HandledErrorEvent::Severity::error);
    EXPECT_EQ(event.context, QStringLiteral("persistence / initial_rule_load"));
    EXPECT_EQ(event.groupingHash, QStringLiteral("persistence:initial_rule_load:decode_failed"));
    EXPECT_EQ(event.metadata.value("tags").value("operation"),
              TelemetryValue(QStringLiteral("initial_rule_load")));
    EXPECT_EQ(event.metadata.value("context").value("duration"), TelemetryValue(0.25));

    const auto diagnostics = event.metadata.value("diagnostics");
    EXPECT_EQ(diagnostics.value("message"), TelemetryValue(report.message));
    EXPECT_EQ(diagnostics.value("source_line"), TelemetryValue(qint64(report.sourceLine)))
        << "the caller's entry is replaced by the report's own line";
    EXPECT_EQ(diagnostics.value("source_file"),
              TelemetryValue(QStringLiteral("shared/error_reporter_test.cpp")));
    EXPECT_EQ(diagnostics.value("is_main_thread"), TelemetryValue(true));
    EXPECT_EQ(diagnostics.value("source_function"), TelemetryValue(QStringLiteral("sampleReport")));

    const auto details =
        QJsonDocument::fromJson(std::get<QString>(diagnostics.value("error_details")).toUtf8()).object();
    EXPECT_EQ(details.keys(), (QStringList{"context", "diagnostics", "tags"}));
    EXPECT_EQ(details.value("diagnostics").toObject().keys(),
              (QStringList{"code", "is_main_thread", "source_file", "source_function", "source_line"}));
    EXPECT_EQ(record->user, ids.deviceID());
    ASSERT_TRUE(record->configuration.has_value());
    EXPECT_EQ(record->configuration->appBuild, "?");
    EXPECT_EQ(record->configuration->releaseStage, "production");
}

TEST(ErrorEventShape, ContextAndGroupingFromTagsAndFingerprint) {
    struct Case {
        Tags tags;
        QStringList fingerprint;
        std::optional<QString> context;
        std::optional<QString> groupingHash;
    };
    const Case cases[] = {
        {{{"error_scope", "persistence"}, {"operation", "initial_rule_load"}},
         {"a", "b", "c"},
         "persistence / initial_rule_load",
         "a:b:c"},
        {{{"operation", "initial_rule_load"}}, {"a"}, "initial_rule_load", "a"},
        {{{"error_scope", ""}, {"operation", ""}}, {}, std::nullopt, std::nullopt},
        {{}, {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        HandledErrorEvent event;
        CrashReportTracker::decorateEvent(event, QStringLiteral("m"), {}, c.tags, {}, c.fingerprint);
        EXPECT_EQ(event.context, c.context);
        EXPECT_EQ(event.groupingHash, c.groupingHash);
    }
}

TEST(ErrorEventShape, ErrorDetailsAreCompactSortedJsonOrNothing) {
    const auto details = CrashReportTracker::errorDetailsJSON(
        {{"operation", "x/y"}}, {{"b", qint64(2)}, {"a", true}}, {{"duration", 1.5}});
    EXPECT_EQ(
        details,
        QStringLiteral(
            R"({"context":{"a":true,"b":2},"diagnostics":{"duration":1.5},"tags":{"operation":"x/y"}})"));
    EXPECT_FALSE(CrashReportTracker::errorDetailsJSON({}, {{"ratio", std::nan("")}}, {}).has_value());
}

TEST_F(ErrorReporting, GivenErrorDetailsAreKeptAndUnwritableOnesLeftOut) {
    configure();
    auto report = sampleReport();
    report.diagnostics.insert("error_details", QStringLiteral("given"));
    reporter.report(report);
    auto broken = sampleReport();
    broken.context.insert("ratio", std::numeric_limits<double>::infinity());
    reporter.report(broken);
    drain();
    ASSERT_EQ(events().size(), 2);
    EXPECT_EQ(events()[0].metadata.value("diagnostics").value("error_details"),
              TelemetryValue(QStringLiteral("given")));
    EXPECT_FALSE(events()[1].metadata.value("diagnostics").contains("error_details"));
}

TEST_F(ErrorReporting, ReportsRunBeforeTheConfigurationAreDropped) {
    reporter.report(sampleReport());
    drain();
    configure();
    drain();
    EXPECT_TRUE(events().isEmpty());

    // Made before the configuration but run after it: sent.
    QSemaphore gate;
    tracker.deliveryQueue().async([&gate] { gate.acquire(); });
    CrashReportTracker later(std::make_unique<test::RecordingCrashReportClient>(record));
    ErrorReporter laterReporter(later, [] { return false; });
    QSemaphore laterGate;
    later.deliveryQueue().async([&laterGate] { laterGate.acquire(); });
    laterReporter.report(sampleReport());
    later.configure(QStringLiteral("1.2"), QStringLiteral("7"), ids);
    laterGate.release();
    gate.release();
    later.deliveryQueue().waitUntilIdle();
    EXPECT_EQ(events().size(), 1);
}

TEST_F(ErrorReporting, NothingIsSentUnderTheTestHarness) {
    ASSERT_TRUE(isRunningUnderTests()) << "the test command sets MIVO_TEST_TIER";
    configure();
    ErrorReporter harnessed(tracker);
    harnessed.report(sampleReport());
    drain();
    EXPECT_TRUE(events().isEmpty());
}

TEST(ErrorReportPaths, PathsAndTheHomeFolderAreRemoved) {
    const QString home = QDir::homePath();
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Could not read /home/alice/Documents/secret plan.txt"),
         "Could not read <path> plan.txt"},
        {QStringLiteral("Open ~/Notes/todo.md failed"), "Open <path> failed"},
        {QStringLiteral("See file:///tmp/x.png"), "See <path>"},
        {home + QStringLiteral("/x"), "<path>"},
        {QStringLiteral("persistence / initial_rule_load"), "persistence / initial_rule_load"},
        {QStringLiteral("engine/rule_executor.cpp"), "engine/rule_executor.cpp"},
        {QStringLiteral("1/2 done"), "1/2 done"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(redactingUserPaths(text).toStdString(), expected.toStdString()) << text.toStdString();
    }

    auto report = sampleReport();
    report.message = QStringLiteral("Could not move /home/alice/a.txt");
    report.tags.insert("operation", QStringLiteral("/home/alice"));
    report.context.insert("target", QStringLiteral("/home/alice/b.txt"));
    const auto prepared = ErrorReporter::prepared(report);
    EXPECT_EQ(prepared.message, "Could not move <path>");
    EXPECT_EQ(prepared.tags.value("operation"), "<path>");
    EXPECT_EQ(prepared.context.value("target"), TelemetryValue(QStringLiteral("<path>")));
}
