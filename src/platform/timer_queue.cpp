#include "platform/timer_queue.h"

namespace mivo {

quint64 TimerQueue::add(Duration deadline, Duration interval, std::function<void()> callback) {
    const quint64 id = m_nextId++;
    m_entries.emplace(id, Entry{deadline, interval, std::move(callback)});
    m_order.emplace(deadline, id);
    return id;
}

void TimerQueue::remove(quint64 id) {
    auto it = m_entries.find(id);
    if (it == m_entries.end()) {
        return;
    }
    m_order.erase({it->second.deadline, id});
    m_entries.erase(it);
}

std::optional<TimerQueue::Duration> TimerQueue::earliestDeadline() const {
    if (m_order.empty()) {
        return std::nullopt;
    }
    return m_order.begin()->first;
}

bool TimerQueue::fireNext(Duration now) {
    if (m_order.empty() || m_order.begin()->first > now) {
        return false;
    }
    const auto [deadline, id] = *m_order.begin();
    m_order.erase(m_order.begin());
    auto it = m_entries.find(id);
    // The callback is copied out: it may stop its own timer, which destroys the stored one.
    std::function<void()> callback = it->second.callback;
    if (it->second.interval > Duration::zero()) {
        Duration next = deadline + it->second.interval;
        if (next <= now) {
            // A repeating timer that fell behind (the machine slept) fires once, not once per
            // missed interval.
            const auto missed = (now - deadline) / it->second.interval;
            next = deadline + (missed + 1) * it->second.interval;
        }
        it->second.deadline = next;
        m_order.emplace(next, id);
    } else {
        m_entries.erase(it);
    }
    callback();
    return true;
}

} // namespace mivo
