#pragma once

#include "platform/usb_monitor.h"
#include "triggers/device_event_subscriptions.h"
#include "triggers/trigger_provider_skeleton.h"

#include <QSet>
#include <QUuid>
#include <map>
#include <set>

namespace mivo {

/// A USB device as the USB triggers report it.
struct UsbDeviceSnapshot {
    quint64 registryID = 0;
    /// The product string; "USB Device" when the device has none.
    QString deviceName;
    /// Decimal texts; empty when unknown.
    QString vendorID;
    QString productID;
    QString serialNumber;

    /// None for a device without a number.
    static std::optional<UsbDeviceSnapshot> of(const UsbDevice& device);
    /// "deviceName", "vendorID", "productID" and "serialNumber", unchanged.
    RuleComponentValue::Dictionary payload() const;
    /// The texts a "devices" entry may name it by, in lower case: its name, serial number,
    /// vendor and product numbers, and with both numbers "v:p", "v-p", "v/p", "vid:v", "pid:p".
    QSet<QString> identifiers() const;

    friend bool operator==(const UsbDeviceSnapshot&, const UsbDeviceSnapshot&) = default;
};

/// The devices a key's "devices" parameter names (a text or a list of texts), trimmed and in
/// lower case; empty for none, which matches every device.
QSet<QString> configuredUsbDeviceIdentifiers(const RuleTriggerSubscriptionKey& key);

/// The one watch of USB devices, shared by the connected and disconnected triggers. Devices
/// present at its start are recorded silently; a disconnection reports the device as it was
/// recorded at its connection. Main thread.
class UsbDeviceMonitor final {
public:
    enum class EventType { connected, disconnected };
    struct Event {
        EventType type = EventType::connected;
        UsbDeviceSnapshot snapshot;
    };
    using Handler = std::function<void(const Event&)>;

    /// `usb` (none: the monitor cannot start) must outlive the monitor.
    explicit UsbDeviceMonitor(UsbMonitor* usb);
    ~UsbDeviceMonitor();
    UsbDeviceMonitor(const UsbDeviceMonitor&) = delete;
    UsbDeviceMonitor& operator=(const UsbDeviceMonitor&) = delete;

    /// None (and nothing kept) when the watch cannot start.
    QCoro::Task<std::optional<QUuid>> subscribe(std::set<EventType> events, Handler handler);
    /// An unknown token does nothing; the last one stops the watch and forgets every device.
    void unsubscribe(const QUuid& token);

    bool isWatching() const { return m_state == State::watching; }
    std::size_t subscriptionCount() const { return m_subscriptions.size(); }
    const std::map<quint64, UsbDeviceSnapshot>& knownDevices() const { return m_known; }

private:
    enum class State { idle, starting, watching };

    QCoro::Task<bool> start();
    void stop();
    void handleAdded(const UsbDevice& device);
    void handleRemoved(const UsbDevice& device);
    void dispatch(const Event& event);

    UsbMonitor* m_usb;
    State m_state = State::idle;
    DeviceEventSubscriptions<EventType, Event> m_subscriptions;
    std::map<quint64, UsbDeviceSnapshot> m_known;
    std::vector<QMetaObject::Connection> m_connections;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// TriggerKeys::inputUsbDeviceConnected and "…-disconnected": an event reaches the keys that
/// name the device in "devices" and those that name none.
class UsbDeviceTriggerProvider final : public TriggerProviderSkeleton {
public:
    enum class EventType { connected, disconnected };

    UsbDeviceTriggerProvider(EventType eventType, std::shared_ptr<UsbDeviceMonitor> monitor,
                             const Clock& clock);

    static RuleComponentKey keyFor(EventType eventType);

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    void emitEvent(const UsbDeviceMonitor::Event& event);

    EventType m_eventType;
    std::shared_ptr<UsbDeviceMonitor> m_monitor;
};

} // namespace mivo
