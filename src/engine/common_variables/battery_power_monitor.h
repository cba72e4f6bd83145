#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>

namespace mivo {

class PowerSource;
struct PowerState;

/// The power state as the battery triggers and the power common variables read it.
struct BatterySnapshot {
    /// "battery", "powerAdapter" or "unknown".
    QString powerSource = QStringLiteral("unknown");
    /// Whole percent, rounded half away from zero; none without a battery reading.
    std::optional<double> batteryLevel;
    bool isCharging = false;
    bool isCharged = false;
    bool isLowPowerModeEnabled = false;

    /// "fullyCharged" (it wins over charging), "charging" or "notCharging".
    QString chargingState() const;

    static BatterySnapshot of(const PowerState& state);

    friend bool operator==(const BatterySnapshot&, const BatterySnapshot&) = default;
};

/// The kinds of change between two snapshots.
enum class BatteryChange {
    powerSourceChanged,
    chargingStateChanged,
    batteryLevelChanged,
    lowPowerModeChanged
};

/// What changed from `previous` to `current`; nothing without a previous snapshot (the first
/// reading after a start is no change).
std::set<BatteryChange> batteryChanges(const std::optional<BatterySnapshot>& previous,
                                       const BatterySnapshot& current);

/// The one observer of the power state, shared by the battery triggers and the common
/// variables. It follows the power supply's notices only while a subscriber wants power-state
/// changes and the power saving's only while one wants low-power changes; a change of the other
/// kind is noticed at the next notice that is followed, and compared then. Main thread.
class BatteryPowerMonitor final : public QObject {
    Q_OBJECT

public:
    enum class EventType { powerStateChanged, lowPowerModeChanged };

    struct Event {
        /// Never empty.
        std::set<EventType> types;
        BatterySnapshot previousSnapshot;
        BatterySnapshot currentSnapshot;
    };
    using Handler = std::function<void(const Event&)>;

    /// `power` (none: nothing can be watched) must outlive the monitor.
    explicit BatteryPowerMonitor(PowerSource* power, QObject* parent = nullptr);
    ~BatteryPowerMonitor() override;

    /// `handler` receives the later events that hold one of `events`. Re-reads the baseline
    /// for every subscriber. None (and nothing kept) when the power supply service cannot be
    /// reached.
    QCoro::Task<std::optional<QUuid>> subscribe(std::set<EventType> events, Handler handler);
    /// An unknown id does nothing; the last one stops every watch.
    void unsubscribe(const QUuid& id);

    /// The power state now; needs no subscription.
    BatterySnapshot readSnapshot() const;

    bool isWatchingPowerSupply() const { return static_cast<bool>(m_powerSupplyWatch); }
    bool isWatchingLowPowerMode() const { return static_cast<bool>(m_lowPowerWatch); }
    std::size_t subscriptionCount() const { return m_subscriptions.size(); }

private:
    struct Subscription {
        std::set<EventType> events;
        Handler handler;
    };

    bool wants(EventType type) const;
    void watchWhatIsWanted();
    void stop();
    void handlePowerStateChange();

    PowerSource* m_power;
    std::map<QUuid, Subscription> m_subscriptions;
    QMetaObject::Connection m_powerSupplyWatch;
    QMetaObject::Connection m_lowPowerWatch;
    std::optional<BatterySnapshot> m_currentSnapshot;
};

} // namespace mivo
