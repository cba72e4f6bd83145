#include "ui/sidebar/automations_sidebar_list_model.h"

#include "model/json/json_coding.h"

namespace mivo {

AutomationsSidebarListModel::AutomationsSidebarListModel(AutomationsSidebarModel& sidebar, QObject* parent)
    : QAbstractListModel(parent)
    , m_sidebar(sidebar)
    , m_rows(sidebar.rows()) {
    connect(&m_sidebar, &AutomationsSidebarModel::rowsChanged, this, &AutomationsSidebarListModel::refresh);
}

void AutomationsSidebarListModel::refresh(int onlyRow) {
    const std::vector<SidebarRow>& rows = m_sidebar.rows();
    if (onlyRow >= 0 && rows.size() == m_rows.size() && size_t(onlyRow) < rows.size() &&
        rows[size_t(onlyRow)].id == m_rows[size_t(onlyRow)].id) {
        // One row remade in place: the others are the ones held, no need to look at them.
        if (!(rows[size_t(onlyRow)] == m_rows[size_t(onlyRow)])) {
            m_rows[size_t(onlyRow)] = rows[size_t(onlyRow)];
            emit dataChanged(index(onlyRow), index(onlyRow));
        }
        return;
    }
    const bool sameIdentity =
        rows.size() == m_rows.size() &&
        std::equal(rows.begin(), rows.end(), m_rows.begin(),
                   [](const SidebarRow& a, const SidebarRow& b) { return a.id == b.id; });
    if (!sameIdentity) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    int first = -1;
    int last = -1;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!(rows[size_t(i)] == m_rows[size_t(i)])) {
            m_rows[size_t(i)] = rows[size_t(i)];
            first = first < 0 ? i : first;
            last = i;
        }
    }
    if (first >= 0) {
        emit dataChanged(index(first), index(last));
    }
}

int AutomationsSidebarListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AutomationsSidebarListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) {
        return {};
    }
    const SidebarRow& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.title;
    case IdRole:
        return uuidText(row.id);
    case KindRole:
        return row.kind == SidebarRow::Kind::rule ? QStringLiteral("rule") : QStringLiteral("group");
    case AccessibilityIdentifierRole:
        return row.accessibilityIdentifier;
    case IsActiveRole:
        return row.isActive;
    case InvalidMessageRole:
        return row.invalidMessage ? QVariant(*row.invalidMessage) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> AutomationsSidebarListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(KindRole, "kind");
    names.insert(AccessibilityIdentifierRole, "accessibilityIdentifier");
    names.insert(IsActiveRole, "isActive");
    names.insert(InvalidMessageRole, "invalidMessage");
    return names;
}

} // namespace mivo
