#include "triggers/reserved_hotkey_monitor.h"

#include <algorithm>

namespace mivo {

namespace {

HotkeyCombination combinationOf(const RuleHotkey& hotkey) {
    return {static_cast<quint16>(hotkey.keyCode), hotkey.modifiers.rawValue()};
}

} // namespace

ReservedHotkeyTriggerMonitor::ReservedHotkeyTriggerMonitor(HotkeyCenter& hotkeys)
    : m_hotkeys(hotkeys) {}

QCoro::Task<bool> ReservedHotkeyTriggerMonitor::update(Hotkeys hotkeys, Callback callback) {
    const quint64 generation = ++m_generation;
    m_hotkeysBySubscriptionKey = std::move(hotkeys);
    m_callback = std::move(callback);
    if (m_hotkeysBySubscriptionKey.empty()) {
        stop();
        co_return true;
    }
    std::vector<HotkeyCombination> wanted;
    for (const auto& [key, hotkey] : m_hotkeysBySubscriptionKey) {
        const HotkeyCombination combination = combinationOf(hotkey);
        if (std::find(wanted.begin(), wanted.end(), combination) == wanted.end()) {
            wanted.push_back(combination);
        }
    }
    std::erase_if(m_grabs, [&](const auto& grab) {
        return std::find(wanted.begin(), wanted.end(), grab.first) == wanted.end();
    });
    m_state = State::tapping;
    for (const HotkeyCombination combination : wanted) {
        const bool held = std::any_of(m_grabs.begin(), m_grabs.end(),
                                      [&](const auto& grab) { return grab.first == combination; });
        if (held) {
            continue;
        }
        std::function<void()> onPress = [this, combination] {
            handlePress(combination);
        };
        auto registering = m_hotkeys.registerHotkey(combination, HotkeyRepeat::every, std::move(onPress));
        HotkeyRegistration registration = co_await registering;
        if (generation != m_generation) {
            co_return registration.isActive(); // a later update or stop decides what is held
        }
        if (!registration.isActive()) {
            stop();
            co_return false;
        }
        m_grabs.emplace_back(combination, std::move(registration));
    }
    co_return true;
}

void ReservedHotkeyTriggerMonitor::stop() {
    ++m_generation;
    m_state = State::stopped;
    m_grabs.clear();
    m_hotkeysBySubscriptionKey.clear();
    m_callback = nullptr;
}

void ReservedHotkeyTriggerMonitor::handlePress(HotkeyCombination combination) const {
    std::vector<RuleTriggerSubscriptionKey> matches;
    for (const auto& [key, hotkey] : m_hotkeysBySubscriptionKey) {
        if (combinationOf(hotkey) == combination) {
            matches.push_back(key);
        }
    }
    const Callback callback = m_callback;
    for (const RuleTriggerSubscriptionKey& key : matches) {
        if (callback) {
            callback(key);
        }
    }
}

} // namespace mivo
