#include "triggers/battery_trigger_provider.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"
#include "platform/clock.h"

#include <cmath>

namespace mivo {

namespace {

BatteryChange changeOf(BatteryTriggerProvider::EventType type) {
    switch (type) {
    case BatteryTriggerProvider::EventType::powerSourceChanged:
        return BatteryChange::powerSourceChanged;
    case BatteryTriggerProvider::EventType::chargingStateChanged:
        return BatteryChange::chargingStateChanged;
    case BatteryTriggerProvider::EventType::batteryLevelChanged:
        return BatteryChange::batteryLevelChanged;
    case BatteryTriggerProvider::EventType::lowPowerModeChanged:
        break;
    }
    return BatteryChange::lowPowerModeChanged;
}

BatteryPowerMonitor::EventType monitorEventOf(BatteryTriggerProvider::EventType type) {
    return type == BatteryTriggerProvider::EventType::lowPowerModeChanged
               ? BatteryPowerMonitor::EventType::lowPowerModeChanged
               : BatteryPowerMonitor::EventType::powerStateChanged;
}

/// Whether the text parameter `id` lets `current` through: no text, "any" or the same text
/// (both in lower case, as keys store texts).
bool textFilterPasses(const RuleTriggerSubscriptionKey& key, const QDateTime& now, const QString& id,
                      const QString& current) {
    const RuleComponentValue::Dictionary parameters = key.configuredParameters(now);
    const auto found = parameters.find(id);
    if (found == parameters.end()) {
        return true;
    }
    const QString* text = found->second.asString();
    return text == nullptr || *text == u"any" || *text == current.toLower();
}

} // namespace

RuleComponentValue::Dictionary batteryTriggerPayload(const BatterySnapshot& snapshot) {
    RuleComponentValue::Dictionary payload{
        {QStringLiteral("powerSource"), RuleComponentValue::string(snapshot.powerSource)},
        {QStringLiteral("isCharging"), RuleComponentValue::boolean(snapshot.isCharging)},
        {QStringLiteral("isCharged"), RuleComponentValue::boolean(snapshot.isCharged)},
        {QStringLiteral("isLowPowerMode"), RuleComponentValue::boolean(snapshot.isLowPowerModeEnabled)},
    };
    if (snapshot.batteryLevel) {
        payload.emplace(QStringLiteral("batteryLevel"),
                        RuleComponentValue::integer(static_cast<qint64>(*snapshot.batteryLevel)));
    }
    return payload;
}

bool batteryLevelConditionMatches(const RuleTriggerSubscriptionKey& key,
                                  const std::optional<BatterySnapshot>& previous,
                                  const BatterySnapshot& current) {
    const std::optional<RuleComponentValue::Dictionary> condition =
        key.batteryParameter(QStringLiteral("batteryLevelCondition"));
    if (!condition) {
        return true;
    }
    const auto op = condition->find(QStringLiteral("operator"));
    const QString* name = op != condition->end() ? op->second.asString() : nullptr;
    if (name == nullptr || *name == u"changes") {
        return true;
    }
    if (!previous || !previous->batteryLevel || !current.batteryLevel) {
        return false;
    }
    const auto value = condition->find(QStringLiteral("value"));
    if (value == condition->end()) {
        return true;
    }
    double x = 0;
    if (const qint64* integer = value->second.asInteger()) {
        x = static_cast<double>(*integer);
    } else if (const double* number = value->second.asNumber()) {
        x = *number;
    } else {
        return true;
    }
    const double p = *previous->batteryLevel;
    const double c = *current.batteryLevel;
    // Stored operator names come back in lower case.
    if (*name == u"fallsbelow") {
        return p >= x && c < x;
    }
    if (*name == u"fallstoorbelow") {
        return p > x && c <= x;
    }
    if (*name == u"reaches") {
        return p != x && std::abs(c - x) < 0.0001;
    }
    if (*name == u"risestoorabove") {
        return p < x && c >= x;
    }
    if (*name == u"risesabove") {
        return p <= x && c > x;
    }
    return true;
}

BatteryTriggerProvider::BatteryTriggerProvider(EventType eventType, BatteryPowerMonitor& monitor,
                                               const Clock& clock)
    : TriggerProviderSkeleton(keyFor(eventType), clock)
    , m_eventType(eventType)
    , m_monitor(monitor) {}

RuleComponentKey BatteryTriggerProvider::keyFor(EventType eventType) {
    switch (eventType) {
    case EventType::powerSourceChanged:
        return RuleComponentKey(TriggerKeys::systemPowerSourceChanged);
    case EventType::chargingStateChanged:
        return RuleComponentKey(TriggerKeys::systemChargingStateChanged);
    case EventType::batteryLevelChanged:
        return RuleComponentKey(TriggerKeys::systemBatteryLevelChanged);
    case EventType::lowPowerModeChanged:
        break;
    }
    return RuleComponentKey(TriggerKeys::systemLowPowerModeChanged);
}

QCoro::Task<TriggerObservation> BatteryTriggerProvider::startObserving() {
    BatteryPowerMonitor& monitor = m_monitor;
    const RuleComponentKey key = componentKey();
    // The watch ends before the provider does, so the handler's `this` stays valid.
    std::set<BatteryPowerMonitor::EventType> types{monitorEventOf(m_eventType)};
    auto subscribing = monitor.subscribe(
        std::move(types), [this](const BatteryPowerMonitor::Event& event) { handleMonitorEvent(event); });
    const std::optional<QUuid> token = co_await subscribing;
    if (!token) {
        throw RuleTriggerReconcileFailure(key, QStringLiteral("battery_monitor_start_failed"),
                                          QStringLiteral("The battery monitor could not be started."));
    }
    co_return TriggerObservation([&monitor, id = *token] { monitor.unsubscribe(id); });
}

void BatteryTriggerProvider::handleMonitorEvent(const BatteryPowerMonitor::Event& event) {
    if (!event.types.contains(monitorEventOf(m_eventType))) {
        return;
    }
    if (!batteryChanges(event.previousSnapshot, event.currentSnapshot).contains(changeOf(m_eventType))) {
        return;
    }
    emitOccurrence(batteryTriggerPayload(event.currentSnapshot), {},
                   [&](const RuleTriggerSubscriptionKey& key) { return passes(key, event); });
}

bool BatteryTriggerProvider::passes(const RuleTriggerSubscriptionKey& key,
                                    const BatteryPowerMonitor::Event& event) const {
    const BatterySnapshot& current = event.currentSnapshot;
    switch (m_eventType) {
    case EventType::powerSourceChanged:
        return textFilterPasses(key, clock().now(), QStringLiteral("powerSource"), current.powerSource);
    case EventType::chargingStateChanged:
        return textFilterPasses(key, clock().now(), QStringLiteral("chargingState"), current.chargingState());
    case EventType::batteryLevelChanged:
        return batteryLevelConditionMatches(key, event.previousSnapshot, current);
    case EventType::lowPowerModeChanged:
        break;
    }
    return textFilterPasses(key, clock().now(), QStringLiteral("lowPowerMode"),
                            current.isLowPowerModeEnabled ? QStringLiteral("on") : QStringLiteral("off"));
}

} // namespace mivo
