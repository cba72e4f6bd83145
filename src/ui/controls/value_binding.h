#pragma once

#include <functional>

namespace mivo {

/// A value the control reads and writes, owned elsewhere.
template <typename T> struct ValueBinding {
    std::function<T()> get;
    std::function<void(T)> set;
};

} // namespace mivo
