#pragma once

#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"
#include "ui/value_editing/rule_component_value_projections.h"

#include <QList>
#include <functional>
#include <optional>

namespace mivo {

/// The list rules over a parameter whose value is one item or a list of items (an `array`; any
/// other stored value counts as an empty list): which items to show, each item's value, and
/// adding and removing within the limits. Keeps nothing: every operation reads the binding, every
/// change writes the whole list back.
struct RuleInlineVariantValueCollection {
    RuleValueCardinality cardinality = RuleValueCardinality::single;
    RuleValueBinding value;
    /// The value of an item not stored yet, and of every added item.
    RuleComponentValue defaultItemValue;
    /// None: no upper limit.
    std::optional<qint64> maximumItemCount;
    /// Clamped to at least 0 by whoever builds the collection.
    qint64 minimumItemCount = 0;

    /// [0] for a single value; the stored items' indices for a list, or [0] for an empty list
    /// that needs an item.
    QList<int> itemIndices() const;
    /// Never for a single value; for a list while below the maximum.
    bool canAddItem() const;
    /// The stored item, or the default item value outside the list.
    RuleComponentValue itemValue(int index) const;
    /// Replaces item `index`, appends at the end, leaves the items alone for any other index;
    /// the list is stored as an `array` in every case.
    void setItemValue(const RuleComponentValue& item, int index) const;
    /// Removing item `index`, offered only for a list above its minimum and a stored index.
    std::function<void()> removeItemAction(int index) const;
    void removeItem(int index) const;
    void addItem() const;
    RuleValueBinding itemBinding(int index) const;

private:
    RuleComponentValue::Array storedItems() const;
};

} // namespace mivo
