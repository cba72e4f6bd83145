#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One USB device (not its interfaces), as the system describes it.
struct UsbDevice {
    /// A number the monitor gives the device for as long as it is plugged in.
    quint64 registryID = 0;
    /// The device's product string; may be empty.
    QString product;
    /// The vendor and product numbers as decimal text; empty when unknown.
    QString vendorID;
    QString productID;
    /// May be empty.
    QString serialNumber;

    friend bool operator==(const UsbDevice&, const UsbDevice&) = default;
};

/// USB devices being plugged in and out. Main thread.
class UsbMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Starts watching and gives the devices present now; none when the watch cannot start.
    virtual QCoro::Task<std::optional<QList<UsbDevice>>> start() = 0;
    /// Stops watching; no signal comes until the next start.
    virtual void stop() = 0;

signals:
    /// A device was plugged in while watching.
    void deviceAdded(const mivo::UsbDevice& device);
    /// A device was unplugged while watching: its `registryID`, and what is still known of it.
    void deviceRemoved(const mivo::UsbDevice& device);
};

/// "1234" (hexadecimal, as the system writes it) -> "4660"; empty for anything else.
QString decimalFromHexadecimal(const QString& text);

} // namespace mivo
