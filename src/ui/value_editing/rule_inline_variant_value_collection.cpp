#include "ui/value_editing/rule_inline_variant_value_collection.h"

namespace mivo {

RuleComponentValue::Array RuleInlineVariantValueCollection::storedItems() const {
    const RuleComponentValue current = value.get();
    const RuleComponentValue::Array* items = current.asArray();
    return items ? *items : RuleComponentValue::Array{};
}

QList<int> RuleInlineVariantValueCollection::itemIndices() const {
    if (cardinality == RuleValueCardinality::single) {
        return {0};
    }
    const auto count = static_cast<int>(storedItems().size());
    if (count == 0) {
        return minimumItemCount > 0 ? QList<int>{0} : QList<int>{};
    }
    QList<int> indices;
    indices.reserve(count);
    for (int index = 0; index < count; ++index) {
        indices.append(index);
    }
    return indices;
}

bool RuleInlineVariantValueCollection::canAddItem() const {
    if (cardinality == RuleValueCardinality::single) {
        return false;
    }
    return !maximumItemCount || static_cast<qint64>(storedItems().size()) < *maximumItemCount;
}

RuleComponentValue RuleInlineVariantValueCollection::itemValue(int index) const {
    const RuleComponentValue::Array items = storedItems();
    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
        return items[static_cast<std::size_t>(index)];
    }
    return defaultItemValue;
}

void RuleInlineVariantValueCollection::setItemValue(const RuleComponentValue& item, int index) const {
    RuleComponentValue::Array items = storedItems();
    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
        items[static_cast<std::size_t>(index)] = item;
    } else if (index >= 0 && static_cast<std::size_t>(index) == items.size()) {
        items.push_back(item);
    }
    value.set(RuleComponentValue::array(std::move(items)));
}

std::function<void()> RuleInlineVariantValueCollection::removeItemAction(int index) const {
    if (cardinality == RuleValueCardinality::single) {
        return {};
    }
    const auto count = static_cast<qint64>(storedItems().size());
    if (count <= minimumItemCount || index < 0 || index >= count) {
        return {};
    }
    return [collection = *this, index] {
        collection.removeItem(index);
    };
}

void RuleInlineVariantValueCollection::removeItem(int index) const {
    RuleComponentValue::Array items = storedItems();
    const auto count = static_cast<qint64>(items.size());
    if (minimumItemCount < count && index >= 0 && index < count) {
        items.erase(items.begin() + index);
        value.set(RuleComponentValue::array(std::move(items)));
    }
}

void RuleInlineVariantValueCollection::addItem() const {
    if (!canAddItem()) {
        return;
    }
    RuleComponentValue::Array items = storedItems();
    items.push_back(defaultItemValue);
    value.set(RuleComponentValue::array(std::move(items)));
}

RuleValueBinding RuleInlineVariantValueCollection::itemBinding(int index) const {
    return {[collection = *this, index] { return collection.itemValue(index); },
            [collection = *this, index](const RuleComponentValue& item) {
                collection.setItemValue(item, index);
            }};
}

} // namespace mivo
