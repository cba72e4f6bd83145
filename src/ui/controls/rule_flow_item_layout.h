#pragma once

#include <QLayout>
#include <QList>

namespace mivo {

/// The item list the flow layouts share: items in the order added, owned by the layout.
class RuleFlowItemLayout : public QLayout {
    Q_OBJECT
public:
    using QLayout::QLayout;
    ~RuleFlowItemLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

protected:
    const QList<QLayoutItem*>& items() const { return m_items; }

private:
    QList<QLayoutItem*> m_items;
};

} // namespace mivo
