#pragma once

#include "platform/async_event.h"
#include "platform/bluetooth_center.h"
#include "triggers/device_event_subscriptions.h"
#include "triggers/trigger_provider_skeleton.h"

#include <QUuid>
#include <map>
#include <set>

namespace mivo {

/// A device at a connection event, as the Bluetooth triggers report it.
struct BluetoothDeviceSnapshot {
    /// Never empty: "Bluetooth Device" when the device gives no name.
    QString deviceName;
    /// May be empty.
    QString deviceAddress;
    bool isConnected = false;
    bool isPaired = false;

    static BluetoothDeviceSnapshot of(const BluetoothDevice& device, bool connected);
    /// "connectionStatus", "deviceName", "deviceAddress", "isConnected", "isPaired".
    RuleComponentValue::Dictionary payload() const;

    friend bool operator==(const BluetoothDeviceSnapshot&, const BluetoothDeviceSnapshot&) = default;
};

/// The one watch of Bluetooth connections, shared by the connected and disconnected triggers.
/// Devices already connected at its start are recorded without an event; a repeated connect
/// of a recorded address is dropped. Main thread.
class BluetoothDeviceMonitor final {
public:
    enum class EventType { connected, disconnected };
    struct Event {
        EventType type = EventType::connected;
        BluetoothDeviceSnapshot snapshot;
    };
    using Handler = std::function<void(const Event&)>;

    /// `center` (none: the monitor cannot start) must outlive the monitor.
    explicit BluetoothDeviceMonitor(BluetoothCenter* center);
    ~BluetoothDeviceMonitor();
    BluetoothDeviceMonitor(const BluetoothDeviceMonitor&) = delete;
    BluetoothDeviceMonitor& operator=(const BluetoothDeviceMonitor&) = delete;

    /// None (and nothing kept) when the Bluetooth service cannot be reached.
    QCoro::Task<std::optional<QUuid>> subscribe(std::set<EventType> events, Handler handler);
    /// An unknown token does nothing; the last one stops the watch.
    void unsubscribe(const QUuid& token);

    bool isMonitoring() const { return m_state == State::monitoring; }
    std::size_t subscriptionCount() const { return m_subscriptions.size(); }
    const std::set<QString>& connectedDeviceAddresses() const { return m_connectedAddresses; }

private:
    enum class State { idle, starting, monitoring };

    QCoro::Task<bool> startMonitoring();
    void stopMonitoring();
    void handleConnect(const BluetoothDevice& device);
    void handleDisconnect(const BluetoothDevice& device);
    void dispatch(EventType type, const BluetoothDeviceSnapshot& snapshot);

    BluetoothCenter* m_center;
    State m_state = State::idle;
    DeviceEventSubscriptions<EventType, Event> m_subscriptions;
    std::set<QString> m_connectedAddresses;
    std::vector<QMetaObject::Connection> m_connections;
    /// Set when the start under way has ended; its outcome in `m_started`.
    std::optional<AsyncEvent> m_startEnded;
    bool m_started = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// TriggerKeys::systemBluetoothDeviceConnected and "…-disconnected": every key of the instance
/// gets every event of its kind (the triggers have no filter).
class BluetoothDeviceTriggerProvider final : public TriggerProviderSkeleton {
public:
    enum class EventType { connected, disconnected };

    BluetoothDeviceTriggerProvider(EventType eventType, std::shared_ptr<BluetoothDeviceMonitor> monitor,
                                   const Clock& clock);

    static RuleComponentKey keyFor(EventType eventType);

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    void handleMonitorEvent(const BluetoothDeviceMonitor::Event& event);

    EventType m_eventType;
    std::shared_ptr<BluetoothDeviceMonitor> m_monitor;
};

} // namespace mivo
