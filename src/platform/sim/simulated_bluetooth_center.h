#pragma once

#include "platform/bluetooth_center.h"

namespace mivo {

/// Bluetooth devices a test pairs, connects and disconnects. Signals come only while started.
class SimulatedBluetoothCenter final : public BluetoothCenter {
    Q_OBJECT
public:
    using BluetoothCenter::BluetoothCenter;

    QCoro::Task<bool> start() override {
        m_started = m_reachable;
        co_return m_reachable;
    }
    void stop() override { m_started = false; }
    QList<BluetoothDevice> pairedDevices() const override {
        QList<BluetoothDevice> paired;
        for (const BluetoothDevice& device : m_devices) {
            if (device.paired) {
                paired.append(device);
            }
        }
        return paired;
    }

    bool isStarted() const { return m_started; }
    /// While false the Bluetooth service cannot be reached.
    void setReachable(bool reachable) { m_reachable = reachable; }
    /// Adds or replaces (by address) a device without any notice.
    void setDevice(const BluetoothDevice& device) {
        for (BluetoothDevice& known : m_devices) {
            if (known.address == device.address) {
                known = device;
                return;
            }
        }
        m_devices.append(device);
    }
    void connectDevice(BluetoothDevice device) {
        device.connected = true;
        setDevice(device);
        if (m_started) {
            emit deviceConnected(device);
        }
    }
    void disconnectDevice(BluetoothDevice device) {
        device.connected = false;
        setDevice(device);
        if (m_started) {
            emit deviceDisconnected(device);
        }
    }

private:
    QList<BluetoothDevice> m_devices;
    bool m_reachable = true;
    bool m_started = false;
};

} // namespace mivo
