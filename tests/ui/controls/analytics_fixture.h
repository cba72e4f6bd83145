#pragma once

#include "model/json/json_coding.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "shared/analytics_tracker.h"
#include "shared/device_id_provider.h"
#include "shared/recording_telemetry_clients.h"
#include "ui/controls/component_editor_analytics_context.h"

#include <gtest/gtest.h>

namespace mivo::test {

/// A configured tracker whose events a test reads back, and a component editor context that
/// sends to it.
class AnalyticsFixture : public ::testing::Test {
protected:
    AnalyticsFixture() { tracker.configure(false, QStringLiteral("1.0"), QStringLiteral("1"), ids); }

    QList<std::pair<QString, TelemetryProperties>> tracked() {
        tracker.deliveryQueue().waitUntilIdle();
        QMutexLocker lock(&record->mutex);
        return record->events;
    }
    QStringList trackedNames() {
        QStringList names;
        for (const auto& event : tracked()) {
            names.append(event.first);
        }
        return names;
    }

    ComponentEditorAnalyticsContext editorContext() {
        ComponentEditorAnalyticsContext context;
        context.ruleID = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));
        context.nodeID = QUuid::fromString(QStringLiteral("22222222-2222-2222-2222-222222222222"));
        context.editorKind = RuleNodeKind::action;
        context.componentInstanceID =
            QUuid::fromString(QStringLiteral("33333333-3333-3333-3333-333333333333"));
        context.componentKey = RuleComponentKey(QStringLiteral("action.speak"));
        context.componentCount = 2;
        context.tracker = &tracker;
        return context;
    }

    SimulatedClock clock;
    MemorySettings settings;
    DeviceIDProvider ids{settings, QStringLiteral("/nonexistent/machine-id")};
    std::shared_ptr<RecordedAnalytics> record = std::make_shared<RecordedAnalytics>();
    AnalyticsTracker tracker{std::make_unique<RecordingAnalyticsClient>(record), clock};
};

inline TelemetryValue text(const char* value) { return TelemetryValue(QString::fromUtf8(value)); }

} // namespace mivo::test
