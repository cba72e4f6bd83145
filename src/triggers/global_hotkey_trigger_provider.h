#pragma once

#include "engine/triggers/rule_trigger_provider.h"
#include "model/configurations/rule_hotkey.h"
#include "platform/hotkey_center.h"
#include "triggers/reserved_hotkey_monitor.h"

#include <map>
#include <optional>

namespace mivo {

class Clock;

/// TriggerKeys::inputHotKeyPressed: a rule starts when its key combination is pressed,
/// whichever window has the focus. Ordinary combinations are held through `HotkeyCenter`, one
/// registration per subscription key with an identifier that only grows; Super+Tab and
/// Super+Shift+Tab, which window managers keep for their switchers, go to the reserved hotkey
/// monitor. Each press yields one event, for its own key, with an empty payload.
///
/// A desktop without global hotkeys or a reserved combination the window manager holds fails
/// the whole update and leaves nothing registered and the set empty. A subscription without a
/// hotkey (one primary modifier at least), and a combination another client holds, fail only
/// their own keys: the others are registered and active, and the thrown failure names those
/// keys ("hotkey_subscription_invalid", "hotkey_registration_failed", one held alongside the
/// other when both occur). Main thread.
class HotkeyTriggerProvider final : public RuleTriggerProvider {
public:
    struct Registration {
        RuleTriggerSubscriptionKey subscriptionKey;
        RuleHotkey hotkey;
        quint32 hotKeyID = 0;
        HotkeyRegistration grab;
        /// The event of its presses but for their time, made at the first: what it says of the
        /// subscription (the key, redacted) is the same at every press.
        std::optional<RuleTriggerEvent> pressEvent;
    };

    HotkeyTriggerProvider(HotkeyCenter& hotkeys, const Clock& clock);
    ~HotkeyTriggerProvider() override;

    static const RuleComponentKey& key();
    /// Super+Tab and Super+Shift+Tab: key code 48 with command and nothing else but shift.
    static bool isReservedShortcut(const RuleHotkey& hotkey);

    const RuleComponentKey& componentKey() const override { return key(); }
    std::shared_ptr<RuleTriggerEventStream> eventStream() const override { return m_stream; }
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    QCoro::Task<void> shutdown() override;

    const RuleTriggerSubscriptionKeySet& activeSubscriptions() const { return m_activeSubscriptions; }
    const std::map<RuleTriggerSubscriptionKey, Registration>& registrations() const {
        return m_registrationsBySubscriptionKey;
    }
    const std::map<quint32, RuleTriggerSubscriptionKey>& subscriptionKeysByHotKeyIdentifier() const {
        return m_subscriptionKeysByHotKeyIdentifier;
    }
    const ReservedHotkeyTriggerMonitor::Hotkeys& interceptedHotkeys() const {
        return m_interceptedHotkeysBySubscriptionKey;
    }
    quint32 nextHotKeyIdentifier() const { return m_nextHotKeyIdentifier; }
    /// Whether presses of registered combinations are listened to (while any is registered).
    bool hasEventHandler() const { return m_eventHandlerInstalled; }
    const ReservedHotkeyTriggerMonitor& monitor() const { return m_monitor; }

private:
    bool installEventHandlerIfNeeded();
    void removeEventHandlerIfUnused();
    /// Registers the hotkeys not registered yet, in one batch.
    QCoro::Task<void> registerHotKeys(const ReservedHotkeyTriggerMonitor::Hotkeys& hotkeys);
    void unregister(const RuleTriggerSubscriptionKey& subscriptionKey);
    void removeAllRegistrations();
    [[noreturn]] void fail(const QString& code, const QString& message);
    void handleHotKeyPressed(quint32 identifier);
    void handleReservedHotkey(const RuleTriggerSubscriptionKey& subscriptionKey);
    RuleTriggerEvent pressEvent(const RuleTriggerSubscriptionKey& subscriptionKey, const QString& source,
                                bool consumed) const;
    void emitEvent(const RuleTriggerSubscriptionKey& subscriptionKey, const QString& source, bool consumed);

    HotkeyCenter& m_hotkeys;
    const Clock& m_clock;
    RuleTriggerSubscriptionKeySet m_activeSubscriptions;
    std::map<RuleTriggerSubscriptionKey, Registration> m_registrationsBySubscriptionKey;
    std::map<quint32, RuleTriggerSubscriptionKey> m_subscriptionKeysByHotKeyIdentifier;
    ReservedHotkeyTriggerMonitor::Hotkeys m_interceptedHotkeysBySubscriptionKey;
    quint32 m_nextHotKeyIdentifier = 1;
    bool m_eventHandlerInstalled = false;
    ReservedHotkeyTriggerMonitor m_monitor;
    std::shared_ptr<RuleTriggerEventStream> m_stream = std::make_shared<RuleTriggerEventStream>();
};

} // namespace mivo
