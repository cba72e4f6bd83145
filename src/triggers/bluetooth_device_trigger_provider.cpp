#include "triggers/bluetooth_device_trigger_provider.h"

#include "engine/common_variables/application_window_snapshot.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"

#include <QPointer>

namespace mivo {

BluetoothDeviceSnapshot BluetoothDeviceSnapshot::of(const BluetoothDevice& device, bool connected) {
    return {trimmedNonEmptyText(device.name).value_or(QStringLiteral("Bluetooth Device")),
            trimmedNonEmptyText(device.address).value_or(QString()), connected, device.paired};
}

RuleComponentValue::Dictionary BluetoothDeviceSnapshot::payload() const {
    return {
        {QStringLiteral("connectionStatus"),
         RuleComponentValue::string(isConnected ? QStringLiteral("connected")
                                                : QStringLiteral("disconnected"))},
        {QStringLiteral("deviceName"), RuleComponentValue::string(deviceName)},
        {QStringLiteral("deviceAddress"), RuleComponentValue::string(deviceAddress)},
        {QStringLiteral("isConnected"), RuleComponentValue::boolean(isConnected)},
        {QStringLiteral("isPaired"), RuleComponentValue::boolean(isPaired)},
    };
}

BluetoothDeviceMonitor::BluetoothDeviceMonitor(BluetoothCenter* center)
    : m_center(center) {}

BluetoothDeviceMonitor::~BluetoothDeviceMonitor() {
    *m_alive = false;
    m_subscriptions.clear();
    stopMonitoring();
}

QCoro::Task<std::optional<QUuid>> BluetoothDeviceMonitor::subscribe(std::set<EventType> events,
                                                                    Handler handler) {
    const QUuid token = m_subscriptions.add(std::move(events), std::move(handler));
    const auto alive = m_alive;
    bool started = true;
    if (m_state == State::idle) {
        auto starting = startMonitoring();
        started = co_await starting;
    } else if (m_state == State::starting && m_startEnded) {
        // A start is under way for an earlier subscriber: share its outcome.
        const AsyncEvent ended = *m_startEnded;
        co_await ended.wait();
        started = m_started;
    }
    if (!*alive || !m_subscriptions.contains(token)) {
        co_return std::nullopt; // gone or given back meanwhile
    }
    if (!started) {
        unsubscribe(token);
        co_return std::nullopt;
    }
    co_return token;
}

void BluetoothDeviceMonitor::unsubscribe(const QUuid& token) {
    if (m_subscriptions.remove(token) && m_subscriptions.empty()) {
        stopMonitoring();
    }
}

QCoro::Task<bool> BluetoothDeviceMonitor::startMonitoring() {
    if (m_center == nullptr) {
        co_return false;
    }
    m_state = State::starting;
    m_startEnded.emplace();
    AsyncEvent ended = *m_startEnded;
    const auto alive = m_alive;
    auto starting = m_center->start();
    const bool started = co_await starting;
    if (!*alive) {
        ended.set();
        co_return false;
    }
    // A stop while starting set the state back to idle; the center's start is then undone.
    const bool wanted = m_state == State::starting;
    m_started = started && wanted;
    if (m_started) {
        m_state = State::monitoring;
        for (const BluetoothDevice& device : m_center->pairedDevices()) {
            if (!device.connected) {
                continue;
            }
            if (const QString address = trimmedNonEmptyText(device.address).value_or(QString());
                !address.isEmpty()) {
                m_connectedAddresses.insert(address);
            }
        }
        m_connections.push_back(
            QObject::connect(m_center, &BluetoothCenter::deviceConnected, m_center,
                             [this](const BluetoothDevice& device) { handleConnect(device); }));
        m_connections.push_back(
            QObject::connect(m_center, &BluetoothCenter::deviceDisconnected, m_center,
                             [this](const BluetoothDevice& device) { handleDisconnect(device); }));
    } else {
        if (started) {
            m_center->stop();
        }
        if (m_state == State::starting) {
            m_state = State::idle;
        }
    }
    m_startEnded.reset();
    ended.set();
    co_return m_started;
}

void BluetoothDeviceMonitor::stopMonitoring() {
    for (const QMetaObject::Connection& connection : std::exchange(m_connections, {})) {
        QObject::disconnect(connection);
    }
    if (m_state == State::monitoring && m_center != nullptr) {
        m_center->stop();
    }
    m_state = State::idle;
    m_connectedAddresses.clear();
}

void BluetoothDeviceMonitor::handleConnect(const BluetoothDevice& device) {
    const BluetoothDeviceSnapshot snapshot = BluetoothDeviceSnapshot::of(device, true);
    // Without an address nothing tells repeats apart: every notice counts.
    if (!snapshot.deviceAddress.isEmpty() && !m_connectedAddresses.insert(snapshot.deviceAddress).second) {
        return;
    }
    dispatch(EventType::connected, snapshot);
}

void BluetoothDeviceMonitor::handleDisconnect(const BluetoothDevice& device) {
    const BluetoothDeviceSnapshot snapshot = BluetoothDeviceSnapshot::of(device, false);
    // A device without an address is never followed to its disconnection.
    if (snapshot.deviceAddress.isEmpty()) {
        return;
    }
    m_connectedAddresses.erase(snapshot.deviceAddress);
    dispatch(EventType::disconnected, snapshot);
}

void BluetoothDeviceMonitor::dispatch(EventType type, const BluetoothDeviceSnapshot& snapshot) {
    m_subscriptions.dispatch(type, Event{type, snapshot});
}

BluetoothDeviceTriggerProvider::BluetoothDeviceTriggerProvider(
    EventType eventType, std::shared_ptr<BluetoothDeviceMonitor> monitor, const Clock& clock)
    : TriggerProviderSkeleton(keyFor(eventType), clock)
    , m_eventType(eventType)
    , m_monitor(std::move(monitor)) {}

RuleComponentKey BluetoothDeviceTriggerProvider::keyFor(EventType eventType) {
    return RuleComponentKey(eventType == EventType::connected
                                ? TriggerKeys::systemBluetoothDeviceConnected
                                : TriggerKeys::systemBluetoothDeviceDisconnected);
}

QCoro::Task<TriggerObservation> BluetoothDeviceTriggerProvider::startObserving() {
    const std::shared_ptr<BluetoothDeviceMonitor> monitor = m_monitor;
    const RuleComponentKey key = componentKey();
    std::set<BluetoothDeviceMonitor::EventType> types{m_eventType == EventType::connected
                                                          ? BluetoothDeviceMonitor::EventType::connected
                                                          : BluetoothDeviceMonitor::EventType::disconnected};
    // The watch ends before the provider does, so the handler's `this` stays valid.
    auto subscribing = monitor->subscribe(
        std::move(types), [this](const BluetoothDeviceMonitor::Event& event) { handleMonitorEvent(event); });
    const std::optional<QUuid> token = co_await subscribing;
    if (!token) {
        throw RuleTriggerReconcileFailure(
            key, QStringLiteral("bluetooth_monitor_start_failed"),
            QStringLiteral("The Bluetooth device monitor could not be started."));
    }
    co_return TriggerObservation([monitor, id = *token] { monitor->unsubscribe(id); });
}

void BluetoothDeviceTriggerProvider::handleMonitorEvent(const BluetoothDeviceMonitor::Event& event) {
    const bool mine =
        (event.type == BluetoothDeviceMonitor::EventType::connected) == (m_eventType == EventType::connected);
    if (mine) {
        emitOccurrence(event.snapshot.payload());
    }
}

} // namespace mivo
