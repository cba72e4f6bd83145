#pragma once

#include <QUuid>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace mivo {

/// The subscribers of a shared device monitor: each with the kinds of event it wants. Main
/// thread.
template <typename EventType, typename Event> class DeviceEventSubscriptions {
public:
    using Handler = std::function<void(const Event&)>;

    QUuid add(std::set<EventType> events, Handler handler) {
        const QUuid token = QUuid::createUuid();
        m_subscriptions.emplace(token, Subscription{std::move(events), std::move(handler)});
        return token;
    }
    /// Whether one was removed.
    bool remove(const QUuid& token) { return m_subscriptions.erase(token) > 0; }
    bool contains(const QUuid& token) const { return m_subscriptions.contains(token); }
    bool empty() const { return m_subscriptions.empty(); }
    std::size_t size() const { return m_subscriptions.size(); }
    void clear() { m_subscriptions.clear(); }

    /// Calls the handler of every subscription that wants `type`. A handler may give a
    /// subscription back: only those still registered are called.
    void dispatch(EventType type, const Event& event) const {
        std::vector<QUuid> tokens;
        for (const auto& [token, subscription] : m_subscriptions) {
            if (subscription.events.contains(type)) {
                tokens.push_back(token);
            }
        }
        for (const QUuid& token : tokens) {
            if (const auto found = m_subscriptions.find(token); found != m_subscriptions.end()) {
                const Handler handler = found->second.handler;
                handler(event);
            }
        }
    }

private:
    struct Subscription {
        std::set<EventType> events;
        Handler handler;
    };
    std::map<QUuid, Subscription> m_subscriptions;
};

} // namespace mivo
