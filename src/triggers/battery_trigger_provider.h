#pragma once

#include "engine/common_variables/battery_power_monitor.h"
#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

/// The payload of a battery trigger event, from the state after the change: "powerSource",
/// "isCharging", "isCharged", "isLowPowerMode" and, when the level is known, "batteryLevel".
RuleComponentValue::Dictionary batteryTriggerPayload(const BatterySnapshot& snapshot);

/// Whether a battery-level key's "batteryLevelCondition" holds for the step from `previous` to
/// `current`. A missing or malformed condition, operator or threshold lets the key pass;
/// "changes" passes every step; the crossing operators need both levels.
bool batteryLevelConditionMatches(const RuleTriggerSubscriptionKey& key,
                                  const std::optional<BatterySnapshot>& previous,
                                  const BatterySnapshot& current);

/// The power-source, charging-state, battery-level and low-power-mode triggers, one instance
/// each, all on the shared battery monitor. An occurrence reaches a key only when it is of the
/// instance's kind and passes the key's filter ("powerSource", "chargingState",
/// "batteryLevelCondition" or "lowPowerMode"; "any" or no value lets everything through).
class BatteryTriggerProvider final : public TriggerProviderSkeleton {
public:
    enum class EventType {
        powerSourceChanged,
        chargingStateChanged,
        batteryLevelChanged,
        lowPowerModeChanged
    };

    /// `monitor` must outlive the provider.
    BatteryTriggerProvider(EventType eventType, BatteryPowerMonitor& monitor, const Clock& clock);

    static RuleComponentKey keyFor(EventType eventType);
    EventType eventType() const { return m_eventType; }

    /// What the instance does with one monitor event; public for the tests of its filters.
    void handleMonitorEvent(const BatteryPowerMonitor::Event& event);

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    bool passes(const RuleTriggerSubscriptionKey& key, const BatteryPowerMonitor::Event& event) const;

    EventType m_eventType;
    BatteryPowerMonitor& m_monitor;
};

} // namespace mivo
