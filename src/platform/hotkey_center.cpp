#include "platform/hotkey_center.h"

#include <qcoro/qcorofuture.h>
#include <utility>
#include <vector>

namespace mivo {

namespace {

bool grantedBy(const QFuture<bool>& grant) {
    return grant.isFinished() && grant.resultCount() > 0 && grant.result();
}

} // namespace

HotkeyRegistration::HotkeyRegistration(HotkeyRegistration&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr))
    , m_id(other.m_id) {}

HotkeyRegistration& HotkeyRegistration::operator=(HotkeyRegistration&& other) noexcept {
    if (this != &other) {
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_id = other.m_id;
    }
    return *this;
}

void HotkeyRegistration::reset() {
    if (HotkeyCenter* center = std::exchange(m_center, nullptr)) {
        center->unregister(m_id);
    }
}

HotkeyCenter::~HotkeyCenter() = default;

QFuture<bool> HotkeyCenter::add(quint64 id, HotkeyRequest request) {
    const HotkeyCombination combination = request.combination;
    m_registrations.emplace(id, Entry{combination, request.repeat, std::move(request.onPress)});
    Held& held = m_combinations[combination];
    // A refusal is not kept: the holder may have let go since.
    if (held.count == 0 || (held.grant.isFinished() && !grantedBy(held.grant))) {
        held.grant = isSupported() ? grab(combination) : QtFuture::makeReadyFuture(false);
    }
    ++held.count;
    return held.grant;
}

HotkeyRegistration HotkeyCenter::settled(quint64 id, const QFuture<bool>& grant) {
    if (!m_registrations.contains(id)) {
        return HotkeyRegistration(); // unregistered while the system was asked
    }
    if (!grantedBy(grant)) {
        unregister(id);
        return HotkeyRegistration();
    }
    return HotkeyRegistration(this, id);
}

QCoro::Task<HotkeyRegistration> HotkeyCenter::registerHotkey(HotkeyCombination combination,
                                                             HotkeyRepeat repeat,
                                                             std::function<void()> onPress) {
    const quint64 id = m_nextID++;
    QFuture<bool> grant = add(id, HotkeyRequest{combination, repeat, std::move(onPress)});
    co_await grant;
    co_return settled(id, grant);
}

QCoro::Task<std::vector<HotkeyRegistration>>
HotkeyCenter::registerHotkeys(std::vector<HotkeyRequest> requests) {
    std::vector<std::pair<quint64, QFuture<bool>>> pending;
    pending.reserve(requests.size());
    for (HotkeyRequest& request : requests) {
        const quint64 id = m_nextID++;
        pending.emplace_back(id, add(id, std::move(request)));
    }
    // The backend answers in the order it was asked: once the first answer is in, most of the
    // others are too, and awaiting a finished grant does not suspend.
    for (auto& [id, grant] : pending) {
        co_await grant;
    }
    std::vector<HotkeyRegistration> registrations;
    registrations.reserve(pending.size());
    for (const auto& [id, grant] : pending) {
        registrations.push_back(settled(id, grant));
    }
    co_return registrations;
}

void HotkeyCenter::unregister(quint64 id) {
    const auto found = m_registrations.find(id);
    if (found == m_registrations.end()) {
        return;
    }
    const HotkeyCombination combination = found->second.combination;
    m_registrations.erase(found);
    const auto held = m_combinations.find(combination);
    if (held == m_combinations.end() || --held->count > 0) {
        return;
    }
    // A grab still under way is released behind it: the backend takes requests in order.
    const bool refused = held->grant.isFinished() && !grantedBy(held->grant);
    m_combinations.erase(held);
    if (!refused) {
        release(combination);
    }
}

bool HotkeyCenter::isGranted(HotkeyCombination combination) const {
    const auto held = m_combinations.constFind(combination);
    return held != m_combinations.cend() && grantedBy(held->grant);
}

QList<HotkeyCombination> HotkeyCenter::heldCombinations() const {
    QList<HotkeyCombination> combinations;
    for (auto it = m_combinations.cbegin(); it != m_combinations.cend(); ++it) {
        if (grantedBy(it->grant)) {
            combinations.append(it.key());
        }
    }
    return combinations;
}

void HotkeyCenter::deliverPress(HotkeyCombination combination, bool isRepeat) {
    if (!isGranted(combination)) {
        return;
    }
    std::vector<quint64> ids;
    for (const auto& [id, entry] : m_registrations) {
        if (entry.combination == combination && (!isRepeat || entry.repeat == HotkeyRepeat::every)) {
            ids.push_back(id);
        }
    }
    // A call may drop registrations, its own or others': each is looked up afresh.
    for (const quint64 id : ids) {
        const auto found = m_registrations.find(id);
        if (found != m_registrations.end()) {
            const std::function<void()> onPress = found->second.onPress;
            onPress();
        }
    }
}

} // namespace mivo
