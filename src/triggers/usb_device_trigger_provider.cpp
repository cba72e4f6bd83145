#include "triggers/usb_device_trigger_provider.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"
#include "platform/clock.h"

namespace mivo {

namespace {

/// Trimmed of white space and line breaks, in lower case.
QString normalized(const QString& text) { return text.trimmed().toLower(); }

} // namespace

std::optional<UsbDeviceSnapshot> UsbDeviceSnapshot::of(const UsbDevice& device) {
    if (device.registryID == 0) {
        return std::nullopt;
    }
    const QString name = device.product.trimmed();
    return UsbDeviceSnapshot{device.registryID, name.isEmpty() ? QStringLiteral("USB Device") : name,
                             device.vendorID.trimmed(), device.productID.trimmed(),
                             device.serialNumber.trimmed()};
}

RuleComponentValue::Dictionary UsbDeviceSnapshot::payload() const {
    return {{QStringLiteral("deviceName"), RuleComponentValue::string(deviceName)},
            {QStringLiteral("vendorID"), RuleComponentValue::string(vendorID)},
            {QStringLiteral("productID"), RuleComponentValue::string(productID)},
            {QStringLiteral("serialNumber"), RuleComponentValue::string(serialNumber)}};
}

QSet<QString> UsbDeviceSnapshot::identifiers() const {
    QSet<QString> identifiers;
    for (const QString& text : {deviceName, serialNumber, vendorID, productID}) {
        if (const QString value = normalized(text); !value.isEmpty()) {
            identifiers.insert(value);
        }
    }
    const QString v = normalized(vendorID);
    const QString p = normalized(productID);
    if (!v.isEmpty() && !p.isEmpty()) {
        identifiers.unite({v + u':' + p, v + u'-' + p, v + u'/' + p, QStringLiteral("vid:") + v,
                           QStringLiteral("pid:") + p});
    }
    return identifiers;
}

QSet<QString> configuredUsbDeviceIdentifiers(const RuleTriggerSubscriptionKey& key) {
    // Texts decode without a day: the date is never read here.
    const RuleComponentValue::Dictionary parameters = key.configuredParameters(QDateTime());
    const auto found = parameters.find(QStringLiteral("devices"));
    if (found == parameters.end()) {
        return {};
    }
    QStringList texts;
    if (const QString* text = found->second.asString()) {
        texts.append(*text);
    } else if (const QStringList* list = found->second.asStringList()) {
        texts = *list;
    }
    QSet<QString> identifiers;
    for (const QString& text : std::as_const(texts)) {
        if (const QString value = normalized(text); !value.isEmpty()) {
            identifiers.insert(value);
        }
    }
    return identifiers;
}

UsbDeviceMonitor::UsbDeviceMonitor(UsbMonitor* usb)
    : m_usb(usb) {}

UsbDeviceMonitor::~UsbDeviceMonitor() {
    *m_alive = false;
    m_subscriptions.clear();
    stop();
}

QCoro::Task<std::optional<QUuid>> UsbDeviceMonitor::subscribe(std::set<EventType> events, Handler handler) {
    const QUuid token = m_subscriptions.add(std::move(events), std::move(handler));
    if (m_state == State::idle) {
        const auto alive = m_alive;
        auto starting = start();
        const bool started = co_await starting;
        if (!*alive) {
            co_return std::nullopt;
        }
        if (!started) {
            unsubscribe(token);
            co_return std::nullopt;
        }
    }
    co_return m_subscriptions.contains(token) ? std::optional(token) : std::nullopt;
}

void UsbDeviceMonitor::unsubscribe(const QUuid& token) {
    if (m_subscriptions.remove(token) && m_subscriptions.empty()) {
        stop();
    }
}

QCoro::Task<bool> UsbDeviceMonitor::start() {
    if (m_usb == nullptr) {
        co_return false;
    }
    m_state = State::starting;
    const auto alive = m_alive;
    auto starting = m_usb->start();
    const std::optional<QList<UsbDevice>> present = co_await starting;
    if (!*alive) {
        co_return false;
    }
    if (m_state != State::starting || !present) {
        // Given up meanwhile, or the watch could not start.
        if (present && m_state == State::idle) {
            m_usb->stop();
        }
        m_state = State::idle;
        co_return false;
    }
    m_state = State::watching;
    for (const UsbDevice& device : *present) {
        if (const auto snapshot = UsbDeviceSnapshot::of(device)) {
            m_known.insert_or_assign(snapshot->registryID, *snapshot);
        }
    }
    m_connections.push_back(QObject::connect(m_usb, &UsbMonitor::deviceAdded, m_usb,
                                             [this](const UsbDevice& device) { handleAdded(device); }));
    m_connections.push_back(QObject::connect(m_usb, &UsbMonitor::deviceRemoved, m_usb,
                                             [this](const UsbDevice& device) { handleRemoved(device); }));
    co_return true;
}

void UsbDeviceMonitor::stop() {
    for (const QMetaObject::Connection& connection : std::exchange(m_connections, {})) {
        QObject::disconnect(connection);
    }
    if (m_state == State::watching && m_usb != nullptr) {
        m_usb->stop();
    }
    m_state = State::idle;
    m_known.clear();
}

void UsbDeviceMonitor::handleAdded(const UsbDevice& device) {
    const std::optional<UsbDeviceSnapshot> snapshot = UsbDeviceSnapshot::of(device);
    if (!snapshot) {
        return;
    }
    const bool known = m_known.contains(snapshot->registryID);
    m_known.insert_or_assign(snapshot->registryID, *snapshot);
    if (!known) {
        dispatch({EventType::connected, *snapshot});
    }
}

void UsbDeviceMonitor::handleRemoved(const UsbDevice& device) {
    std::optional<UsbDeviceSnapshot> snapshot;
    if (const auto found = m_known.find(device.registryID); found != m_known.end()) {
        // As it was at its connection: a device that is gone has little left to read.
        snapshot = found->second;
        m_known.erase(found);
    } else {
        snapshot = UsbDeviceSnapshot::of(device);
    }
    if (snapshot) {
        dispatch({EventType::disconnected, *snapshot});
    }
}

void UsbDeviceMonitor::dispatch(const Event& event) { m_subscriptions.dispatch(event.type, event); }

UsbDeviceTriggerProvider::UsbDeviceTriggerProvider(EventType eventType,
                                                   std::shared_ptr<UsbDeviceMonitor> monitor,
                                                   const Clock& clock)
    : TriggerProviderSkeleton(keyFor(eventType), clock)
    , m_eventType(eventType)
    , m_monitor(std::move(monitor)) {}

RuleComponentKey UsbDeviceTriggerProvider::keyFor(EventType eventType) {
    return RuleComponentKey(eventType == EventType::connected ? TriggerKeys::inputUsbDeviceConnected
                                                              : TriggerKeys::inputUsbDeviceDisconnected);
}

QCoro::Task<TriggerObservation> UsbDeviceTriggerProvider::startObserving() {
    const std::shared_ptr<UsbDeviceMonitor> monitor = m_monitor;
    const RuleComponentKey key = componentKey();
    std::set<UsbDeviceMonitor::EventType> types{m_eventType == EventType::connected
                                                    ? UsbDeviceMonitor::EventType::connected
                                                    : UsbDeviceMonitor::EventType::disconnected};
    // The watch ends before the provider does, so the handler's `this` stays valid.
    auto subscribing = monitor->subscribe(std::move(types),
                                          [this](const UsbDeviceMonitor::Event& event) { emitEvent(event); });
    const std::optional<QUuid> token = co_await subscribing;
    if (!token) {
        throw RuleTriggerReconcileFailure(key, QStringLiteral("usb_monitor_start_failed"),
                                          QStringLiteral("The USB device monitor could not be started."));
    }
    co_return TriggerObservation([monitor, id = *token] { monitor->unsubscribe(id); });
}

void UsbDeviceTriggerProvider::emitEvent(const UsbDeviceMonitor::Event& event) {
    if ((event.type == UsbDeviceMonitor::EventType::connected) != (m_eventType == EventType::connected)) {
        return;
    }
    const QSet<QString> identifiers = event.snapshot.identifiers();
    emitOccurrence(event.snapshot.payload(), {}, [&](const RuleTriggerSubscriptionKey& key) {
        const QSet<QString> configured = configuredUsbDeviceIdentifiers(key);
        return configured.isEmpty() || configured.intersects(identifiers);
    });
}

} // namespace mivo
