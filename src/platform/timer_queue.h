#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace mivo {

/// The deadlines of one clock's timers, earliest first, with ties fired in scheduling order.
/// Shared by the simulated and the real clock so both fire in the same order.
class TimerQueue {
public:
    using Duration = std::chrono::nanoseconds;

    quint64 add(Duration deadline, Duration interval, std::function<void()> callback);
    void remove(quint64 id);
    bool contains(quint64 id) const { return m_entries.contains(id); }
    std::size_t size() const { return m_entries.size(); }
    std::optional<Duration> earliestDeadline() const;

    /// Fires the earliest timer if it is due at `now`. Returns false when none is due.
    /// The callback may add or remove timers, including its own.
    bool fireNext(Duration now);

private:
    struct Entry {
        Duration deadline;
        Duration interval;
        std::function<void()> callback;
    };
    quint64 m_nextId = 1;
    std::map<quint64, Entry> m_entries;
    std::set<std::pair<Duration, quint64>> m_order;
};

} // namespace mivo
