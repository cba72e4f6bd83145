#include "platform/cancellation_token.h"

#include "platform/rule_coded_error.h"

#include <map>

namespace mivo {

namespace detail {
struct CancellationState {
    bool cancelled = false;
    quint64 nextId = 1;
    std::map<quint64, std::function<void()>> callbacks;
};
} // namespace detail

CancellationRegistration::CancellationRegistration(std::weak_ptr<detail::CancellationState> state, quint64 id)
    : m_state(std::move(state))
    , m_id(id) {}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(std::exchange(other.m_id, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() { reset(); }

void CancellationRegistration::reset() {
    if (auto state = m_state.lock(); state && m_id != 0) {
        state->callbacks.erase(m_id);
    }
    m_state.reset();
    m_id = 0;
}

bool CancellationToken::isCancelled() const { return m_state && m_state->cancelled; }

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const {
    if (!m_state) {
        return {};
    }
    if (m_state->cancelled) {
        callback();
        return {};
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return CancellationRegistration(m_state, id);
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) {
        throw CancellationError();
    }
}

CancellationSource::CancellationSource()
    : m_state(std::make_shared<detail::CancellationState>()) {}

CancellationSource::CancellationSource(const CancellationToken& parent)
    : CancellationSource() {
    std::weak_ptr<detail::CancellationState> weak = m_state;
    m_parentRegistration = parent.onCancel([weak] {
        if (auto state = weak.lock()) {
            CancellationSource::cancelState(state);
        }
    });
}

void CancellationSource::cancel() { cancelState(m_state); }

void CancellationSource::cancelState(const std::shared_ptr<detail::CancellationState>& state) {
    if (state->cancelled) {
        return;
    }
    state->cancelled = true;
    // A callback may resume a coroutine that registers or drops other callbacks, so take
    // them out first and run them from a local copy.
    auto callbacks = std::move(state->callbacks);
    state->callbacks.clear();
    for (auto& [id, callback] : callbacks) {
        callback();
    }
}

bool CancellationSource::isCancelled() const { return m_state->cancelled; }

} // namespace mivo
