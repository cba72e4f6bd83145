#include "ui/settings/settings_analytics.h"

#include "shared/analytics_tracker.h"

namespace mivo {

SettingsAnalytics SettingsAnalytics::to(AnalyticsTracker& tracker) {
    return {[&tracker](AnalyticsEvent event, std::optional<TelemetryProperties> properties) {
                tracker.track(event, std::move(properties));
            },
            [&tracker](TelemetryProperties properties) {
                tracker.setUserProperties(std::move(properties));
            }};
}

} // namespace mivo
