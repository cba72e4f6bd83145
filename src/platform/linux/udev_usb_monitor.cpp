#include "platform/linux/udev_usb_monitor.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>
#include <libudev.h>
#include <qcoro/qcorofuture.h>

Q_LOGGING_CATEGORY(lcUsb, "mivo.platform.usb")

namespace mivo {

namespace {

QString text(const char* value) { return value != nullptr ? QString::fromUtf8(value) : QString(); }

/// The devices present now; blocking (sysfs), so never on the main thread.
QList<UdevUsbMonitor::Reading> enumerateDevices() {
    QList<UdevUsbMonitor::Reading> readings;
    udev* context = udev_new();
    if (context == nullptr) {
        return readings;
    }
    udev_enumerate* enumeration = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumeration, "usb");
    udev_enumerate_add_match_property(enumeration, "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices(enumeration);
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumeration); entry != nullptr;
         entry = udev_list_entry_get_next(entry)) {
        if (udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry))) {
            readings.append(UdevUsbMonitor::readingOf(device));
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    return readings;
}

} // namespace

UdevUsbMonitor::UdevUsbMonitor(QObject* parent)
    : UsbMonitor(parent) {}

UdevUsbMonitor::~UdevUsbMonitor() { stop(); }

UdevUsbMonitor::Reading UdevUsbMonitor::readingOf(udev_device* device) {
    Reading reading;
    reading.sysPath = text(udev_device_get_syspath(device));
    UsbDevice& usb = reading.device;
    usb.product = text(udev_device_get_sysattr_value(device, "product"));
    usb.serialNumber = text(udev_device_get_sysattr_value(device, "serial"));
    usb.vendorID = decimalFromHexadecimal(text(udev_device_get_sysattr_value(device, "idVendor")));
    usb.productID = decimalFromHexadecimal(text(udev_device_get_sysattr_value(device, "idProduct")));
    if (usb.vendorID.isEmpty() && usb.productID.isEmpty()) {
        // Gone from sysfs: its event still says "PRODUCT=vendor/product/release" in hexadecimal.
        const QStringList product = text(udev_device_get_property_value(device, "PRODUCT")).split(u'/');
        if (product.size() >= 2) {
            usb.vendorID = decimalFromHexadecimal(product.at(0));
            usb.productID = decimalFromHexadecimal(product.at(1));
        }
    }
    return reading;
}

quint64 UdevUsbMonitor::numberFor(const QString& sysPath) {
    const auto found = m_numbers.constFind(sysPath);
    if (found != m_numbers.cend()) {
        return *found;
    }
    const quint64 number = m_nextNumber++;
    m_numbers.insert(sysPath, number);
    return number;
}

QCoro::Task<std::optional<QList<UsbDevice>>> UdevUsbMonitor::start() {
    stop();
    const quint64 start = ++m_starts;
    m_udev = udev_new();
    m_monitor = m_udev != nullptr ? udev_monitor_new_from_netlink(m_udev, "udev") : nullptr;
    if (m_monitor == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        qCWarning(lcUsb) << "The USB device monitor cannot start";
        stop();
        co_return std::nullopt;
    }
    // Events that come while the devices are listed wait in the socket until the list is in.
    QPointer<UdevUsbMonitor> self(this);
    const QList<Reading> readings = co_await QtConcurrent::run(enumerateDevices);
    if (!self || start != m_starts || m_monitor == nullptr) {
        co_return std::nullopt; // stopped meanwhile
    }
    QList<UsbDevice> devices;
    for (Reading reading : readings) {
        reading.device.registryID = numberFor(reading.sysPath);
        devices.append(reading.device);
    }
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevUsbMonitor::receive);
    co_return devices;
}

void UdevUsbMonitor::stop() {
    ++m_starts;
    delete std::exchange(m_notifier, nullptr);
    if (m_monitor != nullptr) {
        udev_monitor_unref(std::exchange(m_monitor, nullptr));
    }
    if (m_udev != nullptr) {
        udev_unref(std::exchange(m_udev, nullptr));
    }
    m_numbers.clear();
}

void UdevUsbMonitor::receive() {
    // The socket does not block; drain what is there.
    while (m_monitor != nullptr) {
        udev_device* device = udev_monitor_receive_device(m_monitor);
        if (device == nullptr) {
            return;
        }
        const QString action = text(udev_device_get_action(device));
        Reading reading = readingOf(device);
        udev_device_unref(device);
        if (action == u"add") {
            reading.device.registryID = numberFor(reading.sysPath);
            emit deviceAdded(reading.device);
        } else if (action == u"remove") {
            reading.device.registryID = numberFor(reading.sysPath);
            m_numbers.remove(reading.sysPath);
            emit deviceRemoved(reading.device);
        }
    }
}

} // namespace mivo
