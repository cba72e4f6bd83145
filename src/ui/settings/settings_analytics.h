#pragma once

#include "shared/analytics_event.h"
#include "shared/telemetry_value.h"

#include <functional>
#include <optional>

namespace mivo {

class AnalyticsTracker;

/// Where the settings report: every click and change is tracked without delay, before its
/// effect; the theme is also set as a user property.
struct SettingsAnalytics {
    std::function<void(AnalyticsEvent, std::optional<TelemetryProperties>)> track;
    std::function<void(TelemetryProperties)> setUserProperties;

    /// The app's tracker.
    static SettingsAnalytics to(AnalyticsTracker& tracker);
};

} // namespace mivo
