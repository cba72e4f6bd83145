#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace mivo {

/// The write half of a `ValueBinding`: a shared closure that lives until its own call returns.
///
/// A write usually reaches a store whose change rebuilds the views that handed the binding
/// down, and those views own copies of this closure. Each call therefore holds the closure
/// itself, so its captures stay valid while it runs, whoever is destroyed meanwhile.
template <typename T> class BindingWrite {
public:
    BindingWrite() = default;
    BindingWrite(std::nullptr_t) {}
    template <typename F,
              typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, BindingWrite> &&
                                          !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
                                          std::is_invocable_v<F&, T>>>
    BindingWrite(F&& write)
        : m_write(std::make_shared<const std::function<void(T)>>(std::forward<F>(write))) {}

    void operator()(T value) const {
        const std::shared_ptr<const std::function<void(T)>> held = m_write;
        if (held && *held) {
            (*held)(std::move(value));
        }
    }

    explicit operator bool() const { return m_write && *m_write; }

private:
    std::shared_ptr<const std::function<void(T)>> m_write;
};

/// A value the control reads and writes, owned elsewhere.
template <typename T> struct ValueBinding {
    std::function<T()> get;
    BindingWrite<T> set;
};

} // namespace mivo
