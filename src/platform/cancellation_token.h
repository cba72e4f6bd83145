#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

namespace mivo {

namespace detail {
struct CancellationState;
}

/// Keeps a cancellation callback registered; unregisters it when destroyed.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, quint64 id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    void reset();

private:
    std::weak_ptr<detail::CancellationState> m_state;
    quint64 m_id = 0;
};

/// The receiving side of a cancellation: passed down explicitly to every sleep, wait,
/// process and download. A default-constructed token never fires.
///
/// Tokens are confined to the thread that owns their source (the main thread for runs);
/// callbacks run inline, on the thread that calls cancel().
class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const;
    bool canBeCancelled() const { return static_cast<bool>(m_state); }

    /// Runs `callback` once when the token fires; at once if it already has.
    /// Keep the registration alive for as long as the callback may run.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

    /// Throws CancellationError when the token has fired.
    void throwIfCancelled() const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state)
        : m_state(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> m_state;
};

/// The owning side of a cancellation. Cancelling is idempotent. A source may be linked to a
/// parent token, so cancelling a run also cancels the waits below it.
class CancellationSource {
public:
    CancellationSource();
    explicit CancellationSource(const CancellationToken& parent);

    CancellationToken token() const { return CancellationToken(m_state); }
    void cancel();
    bool isCancelled() const;

private:
    static void cancelState(const std::shared_ptr<detail::CancellationState>& state);

    std::shared_ptr<detail::CancellationState> m_state;
    CancellationRegistration m_parentRegistration;
};

} // namespace mivo
