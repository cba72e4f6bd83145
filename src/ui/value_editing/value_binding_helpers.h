#pragma once

#include "ui/controls/value_binding.h"

namespace mivo {

/// A binding over `value`, which must outlive it (tests, widget-local state).
template <typename T> ValueBinding<T> bindingOver(T& value) {
    return {[&value] { return value; },
            [&value](T next) {
                value = std::move(next);
            }};
}

/// A binding of another type over `base`: `toView` reads, `fromView` turns a written value into
/// the write of `base` (it gets the current value to start from). Keeps no copy of the value.
template <typename U, typename T, typename Read, typename Write>
ValueBinding<U> projected(const ValueBinding<T>& base, Read toView, Write fromView) {
    return {[base, toView] { return toView(base.get()); },
            [base, fromView](U next) {
                base.set(fromView(base.get(), next));
            }};
}

} // namespace mivo
