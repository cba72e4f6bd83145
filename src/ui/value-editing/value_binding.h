#pragma once

#include <functional>
#include <utility>

namespace mivo {

/// A read and a write of one value that lives elsewhere (an instance the caller holds, a
/// widget's state). Keeps no copy: every read asks `get` again, so a binding made before a
/// change reads the value after it. Main thread only.
template <typename T> struct ValueBinding {
    std::function<T()> get;
    std::function<void(const T&)> set;

    T read() const { return get(); }
    void write(const T& value) const { set(value); }

    /// A binding over `value`, which must outlive it (tests, widget-local state).
    static ValueBinding over(T& value) {
        return {[&value] { return value; },
                [&value](const T& next) {
                    value = next;
                }};
    }

    /// A binding of another type over this one: `toView` reads, `fromView` turns a written value
    /// into the write of this binding (it gets the current value to start from).
    template <typename U, typename Read, typename Write>
    ValueBinding<U> projected(Read toView, Write fromView) const {
        ValueBinding<T> base = *this;
        return {[base, toView] { return toView(base.read()); },
                [base, fromView](const U& next) {
                    base.write(fromView(base.read(), next));
                }};
    }
};

} // namespace mivo
