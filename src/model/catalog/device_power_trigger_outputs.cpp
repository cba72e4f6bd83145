#include "model/catalog/trigger_output_lists.h"
#include "model/catalog/variable_definition_builders.h"

namespace mivo::detail {

using namespace Qt::StringLiterals;

namespace {

RuleVariableDefinition output(const QString& key, const QString& title, const QString& subject,
                              const RuleValueSchema& schema, bool isRequired = true) {
    return definedVariable(key, title, QString(), subject, schema, isRequired);
}

} // namespace

const QList<RuleVariableDefinition>& networkConnectionOutputs() {
    static const QList<RuleVariableDefinition> list{
        output(u"connectionStatus"_s, u"Connection Status"_s, u"The network connection"_s,
               RuleValueSchema::networkConnectionState()),
        output(u"interfaceType"_s, u"Interface Type"_s, u"The network interface type"_s,
               RuleValueSchema::networkInterfaceKind()),
        output(u"interfaceName"_s, u"Interface"_s, u"The network interface"_s, RuleValueSchema::text()),
        output(u"serviceName"_s, u"Service Name"_s, u"The network service"_s, RuleValueSchema::text()),
        output(u"ssid"_s, u"SSID"_s, u"The Wi-Fi network"_s, RuleValueSchema::text(), false),
        output(u"bssid"_s, u"BSSID"_s, u"The Wi-Fi network BSSID"_s, RuleValueSchema::text(), false),
    };
    return list;
}

const QList<RuleVariableDefinition>& bluetoothDeviceOutputs() {
    static const QList<RuleVariableDefinition> list{
        output(u"connectionStatus"_s, u"Connection Status"_s, u"The Bluetooth connection"_s,
               RuleValueSchema::bluetoothConnectionState()),
        output(u"deviceName"_s, u"Device Name"_s, u"The Bluetooth device"_s, RuleValueSchema::text()),
        output(u"deviceAddress"_s, u"Device Address"_s, u"The Bluetooth device address"_s,
               RuleValueSchema::text()),
        output(u"isConnected"_s, u"Is Connected"_s, u"The Bluetooth connection"_s,
               RuleValueSchema::boolean()),
        output(u"isPaired"_s, u"Is Paired"_s, u"The Bluetooth device"_s, RuleValueSchema::boolean()),
    };
    return list;
}

const QList<RuleVariableDefinition>& powerOutputs() {
    static const QList<RuleVariableDefinition> list{
        output(u"powerSource"_s, u"Power Source"_s, u"The power source"_s, RuleValueSchema::powerSource()),
        output(u"batteryLevel"_s, u"Battery Level"_s, u"The battery level"_s, RuleValueSchema::percentage(),
               false),
        output(u"isCharging"_s, u"Is Charging"_s, u"The battery"_s, RuleValueSchema::boolean()),
        output(u"isCharged"_s, u"Is Charged"_s, u"The battery"_s, RuleValueSchema::boolean()),
        output(u"isLowPowerMode"_s, u"Is Low Power Mode"_s, u"Low Power Mode"_s, RuleValueSchema::boolean()),
    };
    return list;
}

const QList<RuleVariableDefinition>& usbDeviceOutputs() {
    static const QList<RuleVariableDefinition> list{
        output(u"deviceName"_s, u"Device Name"_s, u"The USB device"_s, RuleValueSchema::text()),
        output(u"vendorID"_s, u"Vendor ID"_s, u"The USB device vendor ID"_s, RuleValueSchema::text()),
        output(u"productID"_s, u"Product ID"_s, u"The USB device product ID"_s, RuleValueSchema::text()),
        output(u"serialNumber"_s, u"Serial Number"_s, u"The USB device serial number"_s,
               RuleValueSchema::text()),
    };
    return list;
}

} // namespace mivo::detail
