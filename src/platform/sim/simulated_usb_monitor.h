#pragma once

#include "platform/usb_monitor.h"

namespace mivo {

/// USB devices a test plugs in and out. Signals come only while watching.
class SimulatedUsbMonitor final : public UsbMonitor {
    Q_OBJECT
public:
    using UsbMonitor::UsbMonitor;

    QCoro::Task<std::optional<QList<UsbDevice>>> start() override {
        m_watching = m_startable;
        co_return m_startable ? std::optional(m_devices) : std::nullopt;
    }
    void stop() override { m_watching = false; }

    bool isWatching() const { return m_watching; }
    /// While false the watch cannot start.
    void setStartable(bool startable) { m_startable = startable; }

    /// Plugs `device` in (its `registryID` names it).
    void plug(const UsbDevice& device) {
        m_devices.append(device);
        if (m_watching) {
            emit deviceAdded(device);
        }
    }
    /// Unplugs the device with `registryID`; the notice carries only the number.
    void unplug(quint64 registryID) {
        m_devices.removeIf([registryID](const UsbDevice& device) { return device.registryID == registryID; });
        if (m_watching) {
            emit deviceRemoved(UsbDevice{registryID, {}, {}, {}, {}});
        }
    }

private:
    QList<UsbDevice> m_devices;
    bool m_startable = true;
    bool m_watching = false;
};

} // namespace mivo
