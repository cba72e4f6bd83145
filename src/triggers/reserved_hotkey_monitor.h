#pragma once

#include "engine/triggers/rule_trigger_subscription_key.h"
#include "model/configurations/rule_hotkey.h"
#include "platform/hotkey_center.h"

#include <functional>
#include <map>
#include <qcoro/qcorotask.h>
#include <vector>

namespace mivo {

/// Catches the reserved shortcuts, Super+Tab and Super+Shift+Tab, which window managers keep
/// for their window switchers. It holds each combination its hotkeys name through
/// `HotkeyCenter`, so no other client gets the press, and reports every key-down of one,
/// auto-repeats included, with the subscription keys whose hotkey has that key code and
/// exactly those modifiers. A window manager that holds a combination already makes the
/// monitor fail to start. Belongs to the global hotkey provider. Main thread.
class ReservedHotkeyTriggerMonitor final {
public:
    using Callback = std::function<void(const RuleTriggerSubscriptionKey&)>;
    using Hotkeys = std::map<RuleTriggerSubscriptionKey, RuleHotkey>;

    explicit ReservedHotkeyTriggerMonitor(HotkeyCenter& hotkeys);

    /// Serves `hotkeys`, calling `callback` for each matching press: an empty map stops the
    /// monitor. Completes false, stopped, when a combination cannot be held.
    QCoro::Task<bool> update(Hotkeys hotkeys, Callback callback);
    /// Gives every combination back and forgets hotkeys and callback.
    void stop();

    bool isTapping() const { return m_state == State::tapping; }
    const Hotkeys& hotkeys() const { return m_hotkeysBySubscriptionKey; }

private:
    enum class State { stopped, tapping };

    void handlePress(HotkeyCombination combination) const;

    HotkeyCenter& m_hotkeys;
    State m_state = State::stopped;
    Hotkeys m_hotkeysBySubscriptionKey;
    Callback m_callback;
    std::vector<std::pair<HotkeyCombination, HotkeyRegistration>> m_grabs;
    // Raised by every update and stop: an update whose grab returns to a later one gives up.
    quint64 m_generation = 0;
};

} // namespace mivo
