#include "triggers/global_hotkey_trigger_provider.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "model/catalog/trigger_keys.h"
#include "platform/clock.h"

#include <vector>

namespace mivo {

namespace {

constexpr quint32 kTabKeyCode = 48;

} // namespace

HotkeyTriggerProvider::HotkeyTriggerProvider(HotkeyCenter& hotkeys, const Clock& clock)
    : m_hotkeys(hotkeys)
    , m_clock(clock)
    , m_monitor(hotkeys) {}

HotkeyTriggerProvider::~HotkeyTriggerProvider() = default;

const RuleComponentKey& HotkeyTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::inputHotKeyPressed);
    return key;
}

bool HotkeyTriggerProvider::isReservedShortcut(const RuleHotkey& hotkey) {
    return hotkey.keyCode == kTabKeyCode &&
           hotkey.modifiers - RuleHotkey::Modifiers{RuleHotkey::Modifiers::shift} ==
               RuleHotkey::Modifiers{RuleHotkey::Modifiers::command};
}

QCoro::Task<void> HotkeyTriggerProvider::update(RuleTriggerSubscriptionKeySet subscriptions) {
    // Read the hotkeys: every key must carry one with a primary modifier. A key that does not
    // costs only its own rule.
    ReservedHotkeyTriggerMonitor::Hotkeys reserved;
    ReservedHotkeyTriggerMonitor::Hotkeys ordinary;
    RuleTriggerSubscriptionKeySet invalid;
    for (const RuleTriggerSubscriptionKey& subscriptionKey : subscriptions) {
        const std::optional<QString> text = subscriptionKey.hotkeyParameter(QStringLiteral("key"));
        const std::optional<RuleHotkey> hotkey = text ? RuleHotkey::fromText(*text, true) : std::nullopt;
        if (!hotkey) {
            invalid.insert(subscriptionKey);
            continue;
        }
        (isReservedShortcut(*hotkey) ? reserved : ordinary).emplace(subscriptionKey, *hotkey);
    }

    // Drop registrations no longer wanted; a changed combination always comes under another key.
    std::vector<RuleTriggerSubscriptionKey> stale;
    for (const auto& [subscriptionKey, registration] : m_registrationsBySubscriptionKey) {
        if (!ordinary.contains(subscriptionKey)) {
            stale.push_back(subscriptionKey);
        }
    }
    for (const RuleTriggerSubscriptionKey& subscriptionKey : stale) {
        unregister(subscriptionKey);
    }
    if (ordinary.empty()) {
        removeEventHandlerIfUnused();
    } else if (!installEventHandlerIfNeeded()) {
        fail(QStringLiteral("hotkey_event_handler_install_failed"),
             QStringLiteral("The global hotkey event handler could not be installed."));
    }

    // Every combination is asked for in one batch before any answer is awaited: the desktop
    // answers them together instead of one round trip after another.
    co_await registerHotKeys(ordinary);
    // A refused combination costs only its own keys: the granted ones stay held and armed, and
    // the next update asks for the refused ones again.
    RuleTriggerSubscriptionKeySet refused;
    for (const auto& [subscriptionKey, hotkey] : ordinary) {
        if (!m_registrationsBySubscriptionKey.contains(subscriptionKey)) {
            refused.insert(subscriptionKey);
        }
    }
    removeEventHandlerIfUnused();

    ReservedHotkeyTriggerMonitor::Callback callback =
        [this](const RuleTriggerSubscriptionKey& subscriptionKey) {
            handleReservedHotkey(subscriptionKey);
        };
    auto monitoring = m_monitor.update(reserved, std::move(callback));
    const bool monitored = co_await monitoring;
    if (!monitored) {
        fail(QStringLiteral("reserved_hotkey_monitor_start_failed"),
             QStringLiteral("The reserved global hotkey monitor could not be started."));
    }
    m_activeSubscriptions = std::move(subscriptions);
    m_activeSubscriptions.subtract(refused);
    m_activeSubscriptions.subtract(invalid);
    m_interceptedHotkeysBySubscriptionKey = std::move(reserved);
    std::optional<RuleTriggerReconcileFailure> failure;
    if (!invalid.isEmpty()) {
        // Read the same way however often it is asked.
        failure = RuleTriggerReconcileFailure(key(), QStringLiteral("hotkey_subscription_invalid"),
                                              QStringLiteral("The global hotkey configuration is invalid."))
                      .concerning(std::move(invalid))
                      .answeredBySystem();
    }
    if (!refused.isEmpty()) {
        // The desktop's answer (another client holds the keys, or they are not on the
        // keyboard): shown at once, not after retries that would hear the same.
        const auto refusal =
            RuleTriggerReconcileFailure(key(), QStringLiteral("hotkey_registration_failed"),
                                        QStringLiteral("The global hotkey could not be registered."))
                .concerning(std::move(refused))
                .answeredBySystem();
        failure = failure ? failure->alongside(refusal) : refusal;
    }
    if (failure) {
        throw *failure;
    }
}

QCoro::Task<void> HotkeyTriggerProvider::shutdown() {
    m_activeSubscriptions.clear();
    m_registrationsBySubscriptionKey.clear();
    m_subscriptionKeysByHotKeyIdentifier.clear();
    removeEventHandlerIfUnused();
    m_interceptedHotkeysBySubscriptionKey.clear();
    m_monitor.stop();
    m_stream->finish();
    co_return;
}

bool HotkeyTriggerProvider::installEventHandlerIfNeeded() {
    // Presses arrive through each registration's call; what can fail is the desktop itself.
    m_eventHandlerInstalled = m_eventHandlerInstalled || m_hotkeys.isSupported();
    return m_eventHandlerInstalled;
}

void HotkeyTriggerProvider::removeEventHandlerIfUnused() {
    if (m_registrationsBySubscriptionKey.empty()) {
        m_eventHandlerInstalled = false;
    }
}

QCoro::Task<void>
HotkeyTriggerProvider::registerHotKeys(const ReservedHotkeyTriggerMonitor::Hotkeys& hotkeys) {
    struct Asked {
        RuleTriggerSubscriptionKey subscriptionKey;
        RuleHotkey hotkey;
        quint32 identifier;
    };
    std::vector<Asked> asked;
    std::vector<HotkeyRequest> requests;
    for (const auto& [subscriptionKey, hotkey] : hotkeys) {
        if (m_registrationsBySubscriptionKey.contains(subscriptionKey)) {
            continue;
        }
        // Taken before the system is asked: a refused attempt uses its identifier up.
        const quint32 identifier = m_nextHotKeyIdentifier++;
        asked.push_back({subscriptionKey, hotkey, identifier});
        requests.push_back(
            {HotkeyCombination{static_cast<quint16>(hotkey.keyCode), hotkey.modifiers.rawValue()},
             HotkeyRepeat::once, [this, identifier] {
                 handleHotKeyPressed(identifier);
             }});
    }
    if (requests.empty()) {
        co_return;
    }
    auto registering = m_hotkeys.registerHotkeys(std::move(requests));
    std::vector<HotkeyRegistration> grabs = co_await registering;
    for (size_t i = 0; i < asked.size(); ++i) {
        Asked& each = asked[i];
        // Registered meanwhile by an update that overlapped this one: this grab goes back.
        if (!grabs[i].isActive() || m_registrationsBySubscriptionKey.contains(each.subscriptionKey)) {
            continue;
        }
        m_subscriptionKeysByHotKeyIdentifier.emplace(each.identifier, each.subscriptionKey);
        m_registrationsBySubscriptionKey.emplace(
            each.subscriptionKey,
            Registration{
                each.subscriptionKey, std::move(each.hotkey), each.identifier, std::move(grabs[i]), {}});
    }
}

void HotkeyTriggerProvider::unregister(const RuleTriggerSubscriptionKey& subscriptionKey) {
    const auto found = m_registrationsBySubscriptionKey.find(subscriptionKey);
    if (found == m_registrationsBySubscriptionKey.end()) {
        return;
    }
    m_subscriptionKeysByHotKeyIdentifier.erase(found->second.hotKeyID);
    m_registrationsBySubscriptionKey.erase(found); // gives the combination back
}

void HotkeyTriggerProvider::removeAllRegistrations() {
    m_activeSubscriptions.clear();
    m_interceptedHotkeysBySubscriptionKey.clear();
    m_registrationsBySubscriptionKey.clear();
    m_subscriptionKeysByHotKeyIdentifier.clear();
    removeEventHandlerIfUnused();
    m_monitor.stop();
}

void HotkeyTriggerProvider::fail(const QString& code, const QString& message) {
    removeAllRegistrations();
    throw RuleTriggerReconcileFailure(key(), code, message);
}

void HotkeyTriggerProvider::handleHotKeyPressed(quint32 identifier) {
    const auto found = m_subscriptionKeysByHotKeyIdentifier.find(identifier);
    if (found == m_subscriptionKeysByHotKeyIdentifier.end()) {
        return;
    }
    const RuleTriggerSubscriptionKey subscriptionKey = found->second;
    const auto registration = m_registrationsBySubscriptionKey.find(subscriptionKey);
    if (!m_activeSubscriptions.contains(subscriptionKey) ||
        registration == m_registrationsBySubscriptionKey.end()) {
        return;
    }
    std::optional<RuleTriggerEvent>& made = registration->second.pressEvent;
    if (!made) {
        made = pressEvent(subscriptionKey, QStringLiteral("carbonRegistration"), false);
    }
    RuleTriggerEvent event = *made;
    event.timestamp = m_clock.now();
    const auto stream = m_stream;
    stream->yield(std::move(event));
}

void HotkeyTriggerProvider::handleReservedHotkey(const RuleTriggerSubscriptionKey& subscriptionKey) {
    if (m_activeSubscriptions.contains(subscriptionKey) &&
        m_interceptedHotkeysBySubscriptionKey.contains(subscriptionKey)) {
        emitEvent(subscriptionKey, QStringLiteral("accessibilityEventTap"), true);
    }
}

RuleTriggerEvent HotkeyTriggerProvider::pressEvent(const RuleTriggerSubscriptionKey& subscriptionKey,
                                                   const QString& source, bool consumed) const {
    RuleLoggerDetails details{
        {QStringLiteral("hotkeySource"), RuleLoggerLoggedValue::string(source)},
        {QStringLiteral("systemShortcutConsumed"), RuleLoggerLoggedValue::boolean(consumed)},
    };
    return RuleTriggerEvent::make(key(), subscriptionKey, m_clock.now(), {}, std::move(details));
}

void HotkeyTriggerProvider::emitEvent(const RuleTriggerSubscriptionKey& subscriptionKey,
                                      const QString& source, bool consumed) {
    const auto stream = m_stream;
    stream->yield(pressEvent(subscriptionKey, source, consumed));
}

} // namespace mivo
