#include "engine/common_variables/battery_power_monitor.h"

#include "platform/power_source.h"

#include <QLoggingCategory>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcBatteryMonitor, "mivo.engine.battery")

namespace mivo {

QString BatterySnapshot::chargingState() const {
    if (isCharged) {
        return QStringLiteral("fullyCharged");
    }
    return isCharging ? QStringLiteral("charging") : QStringLiteral("notCharging");
}

BatterySnapshot BatterySnapshot::of(const PowerState& state) {
    BatterySnapshot snapshot;
    snapshot.powerSource = QString::fromLatin1(powerSourceName(state.source));
    if (state.batteryPercentage && std::isfinite(*state.batteryPercentage)) {
        snapshot.batteryLevel = std::round(*state.batteryPercentage);
    }
    snapshot.isCharging = state.batteryCharging;
    snapshot.isCharged = state.batteryCharged;
    snapshot.isLowPowerModeEnabled = state.lowPowerMode;
    return snapshot;
}

std::set<BatteryChange> batteryChanges(const std::optional<BatterySnapshot>& previous,
                                       const BatterySnapshot& current) {
    std::set<BatteryChange> changes;
    if (!previous) {
        return changes;
    }
    if (previous->powerSource != current.powerSource) {
        changes.insert(BatteryChange::powerSourceChanged);
    }
    if (previous->chargingState() != current.chargingState()) {
        changes.insert(BatteryChange::chargingStateChanged);
    }
    if (previous->batteryLevel != current.batteryLevel) {
        changes.insert(BatteryChange::batteryLevelChanged);
    }
    if (previous->isLowPowerModeEnabled != current.isLowPowerModeEnabled) {
        changes.insert(BatteryChange::lowPowerModeChanged);
    }
    return changes;
}

BatteryPowerMonitor::BatteryPowerMonitor(PowerSource* power, QObject* parent)
    : QObject(parent)
    , m_power(power) {}

BatteryPowerMonitor::~BatteryPowerMonitor() { stop(); }

BatterySnapshot BatteryPowerMonitor::readSnapshot() const {
    return m_power != nullptr ? BatterySnapshot::of(m_power->state()) : BatterySnapshot{};
}

bool BatteryPowerMonitor::wants(EventType type) const {
    return std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
                       [type](const auto& entry) { return entry.second.events.contains(type); });
}

QCoro::Task<std::optional<QUuid>> BatteryPowerMonitor::subscribe(std::set<EventType> events,
                                                                 Handler handler) {
    if (m_power == nullptr) {
        co_return std::nullopt;
    }
    const QUuid id = QUuid::createUuid();
    m_subscriptions.emplace(id, Subscription{std::move(events), std::move(handler)});
    QPointer<BatteryPowerMonitor> self(this);
    const bool reachable = !wants(EventType::powerStateChanged) || co_await m_power->reachPowerSupply();
    if (!self || !m_subscriptions.contains(id)) {
        co_return std::nullopt; // given back while the service was asked
    }
    if (!reachable) {
        qCInfo(lcBatteryMonitor) << "The power supply cannot be watched: its service does not answer";
        unsubscribe(id);
        co_return std::nullopt;
    }
    // Every subscriber resets the baseline for all.
    m_currentSnapshot = readSnapshot();
    watchWhatIsWanted();
    co_return id;
}

void BatteryPowerMonitor::unsubscribe(const QUuid& id) {
    if (m_subscriptions.erase(id) == 0) {
        return;
    }
    // A watch no longer wanted stays until the last subscriber goes.
    if (m_subscriptions.empty()) {
        stop();
    }
}

void BatteryPowerMonitor::watchWhatIsWanted() {
    if (!m_powerSupplyWatch && wants(EventType::powerStateChanged)) {
        m_powerSupplyWatch = connect(m_power, &PowerSource::powerSupplyChanged, this,
                                     &BatteryPowerMonitor::handlePowerStateChange);
    }
    if (!m_lowPowerWatch && wants(EventType::lowPowerModeChanged)) {
        m_lowPowerWatch = connect(m_power, &PowerSource::lowPowerModeChanged, this,
                                  &BatteryPowerMonitor::handlePowerStateChange);
    }
}

void BatteryPowerMonitor::stop() {
    disconnect(std::exchange(m_powerSupplyWatch, {}));
    disconnect(std::exchange(m_lowPowerWatch, {}));
    m_currentSnapshot.reset();
}

void BatteryPowerMonitor::handlePowerStateChange() {
    const std::optional<BatterySnapshot> previous = m_currentSnapshot;
    const BatterySnapshot current = readSnapshot();
    m_currentSnapshot = current;
    const std::set<BatteryChange> changes = batteryChanges(previous, current);
    if (changes.empty()) {
        return;
    }
    Event event{{}, *previous, current};
    if (changes.contains(BatteryChange::lowPowerModeChanged)) {
        event.types.insert(EventType::lowPowerModeChanged);
    }
    if (changes.size() > (changes.contains(BatteryChange::lowPowerModeChanged) ? 1U : 0U)) {
        event.types.insert(EventType::powerStateChanged);
    }
    // A handler may subscribe or unsubscribe: call the ones registered now.
    std::vector<QUuid> ids;
    for (const auto& [id, subscription] : m_subscriptions) {
        ids.push_back(id);
    }
    for (const QUuid& id : ids) {
        const auto found = m_subscriptions.find(id);
        if (found == m_subscriptions.end()) {
            continue;
        }
        const bool shared = std::any_of(found->second.events.begin(), found->second.events.end(),
                                        [&](EventType type) { return event.types.contains(type); });
        if (shared) {
            const Handler handler = found->second.handler;
            handler(event);
        }
    }
}

} // namespace mivo
