#pragma once

#include "platform/usb_monitor.h"

#include <QHash>

class QSocketNotifier;
struct udev;
struct udev_monitor;
struct udev_device;

namespace mivo {

/// USB devices from udev: a monitor of the "usb" subsystem's "usb_device"s (the netlink socket
/// followed on the main loop), and at each start an enumeration of the devices present, read
/// off the main thread. A device's number is kept per sysfs path while it is plugged in.
class UdevUsbMonitor final : public UsbMonitor {
    Q_OBJECT
public:
    explicit UdevUsbMonitor(QObject* parent = nullptr);
    ~UdevUsbMonitor() override;

    QCoro::Task<std::optional<QList<UsbDevice>>> start() override;
    void stop() override;

    /// What a device's attributes (and, once it is gone, its event's properties) say of it.
    struct Reading {
        QString sysPath;
        UsbDevice device;
    };
    static Reading readingOf(udev_device* device);

private:
    void receive();
    quint64 numberFor(const QString& sysPath);

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QHash<QString, quint64> m_numbers;
    quint64 m_nextNumber = 1;
    quint64 m_starts = 0;
};

} // namespace mivo
