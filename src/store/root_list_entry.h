#pragma once

#include <QUuid>

namespace mivo {

/// One entry of the sidebar's root list: a rule that belongs to no group, or a group, with the
/// order value it sorts by.
struct RootListEntry {
    enum class Kind { rule, group };

    Kind kind = Kind::rule;
    QUuid id;
    /// A rule's root order (0 when it has none) or the group's root order.
    double rootOrder = 0;

    static RootListEntry rule(QUuid id, double rootOrder) { return {Kind::rule, id, rootOrder}; }
    static RootListEntry group(QUuid id, double rootOrder) { return {Kind::group, id, rootOrder}; }

    friend bool operator==(const RootListEntry&, const RootListEntry&) = default;
};

} // namespace mivo
