#pragma once

#include <cstdlib>
#include <memory>

namespace mivo {

/// Owns a reply (or error) that xcb allocated with malloc.
template <typename T> struct XcbFree {
    void operator()(T* pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree<T>>;

} // namespace mivo
