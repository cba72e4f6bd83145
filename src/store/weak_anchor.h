#pragma once

#include <memory>

namespace mivo {

/// Lets others keep a reference to an object they do not own that reads empty once the object
/// is gone. The object holds the anchor as a member; the reference never keeps it alive, so a
/// locked pointer is only good until the caller next suspends.
template <typename T> class WeakAnchor {
public:
    explicit WeakAnchor(T* object)
        : m_anchor(object, [](T*) {}) {}
    WeakAnchor(const WeakAnchor&) = delete;
    WeakAnchor& operator=(const WeakAnchor&) = delete;

    std::weak_ptr<T> reference() const { return m_anchor; }

private:
    std::shared_ptr<T> m_anchor;
};

} // namespace mivo
