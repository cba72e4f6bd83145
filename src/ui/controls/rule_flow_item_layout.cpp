#include "ui/controls/rule_flow_item_layout.h"

namespace mivo {

RuleFlowItemLayout::~RuleFlowItemLayout() {
    qDeleteAll(m_items);
    m_items.clear();
}

void RuleFlowItemLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* RuleFlowItemLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

} // namespace mivo
