#pragma once

#include <deque>
#include <mutex>
#include <optional>

namespace mivo {

/// Requests from the main thread to an `XcbEventThread` worker: any thread pushes (and then
/// wakes the worker), the worker takes them in order.
template <typename Request> class XcbRequestQueue {
public:
    /// True when the queue was empty. A worker that takes every queued request whenever it
    /// wakes needs waking only then: a request pushed behind others is taken with them.
    bool push(Request request) {
        std::lock_guard lock(m_mutex);
        const bool wasEmpty = m_requests.empty();
        m_requests.push_back(std::move(request));
        return wasEmpty;
    }

    std::optional<Request> take() {
        std::lock_guard lock(m_mutex);
        if (m_requests.empty()) {
            return std::nullopt;
        }
        std::optional<Request> request(std::move(m_requests.front()));
        m_requests.pop_front();
        return request;
    }

private:
    std::mutex m_mutex;
    std::deque<Request> m_requests;
};

} // namespace mivo
