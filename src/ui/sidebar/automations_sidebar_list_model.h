#pragma once

#include "ui/sidebar/automations_sidebar_model.h"

#include <QAbstractListModel>

namespace mivo {

/// The shown rows of a sidebar as a Qt list model, for the painted list. Rebuilt from the
/// sidebar model on every change: a change that keeps the sequence of row identifiers is
/// announced as changed data, any other as a reset; a change of one row only looks at that row.
class AutomationsSidebarListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        /// "rule" or "group".
        KindRole,
        /// "automation.rule-row." or "automation.group-row." and the title.
        AccessibilityIdentifierRole,
        IsActiveRole,
        InvalidMessageRole,
    };

    explicit AutomationsSidebarListModel(AutomationsSidebarModel& sidebar, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const SidebarRow& sidebarRow(int row) const { return m_rows[size_t(row)]; }
    const std::vector<SidebarRow>& sidebarRows() const { return m_rows; }

private:
    /// `onlyRow` as `AutomationsSidebarModel::rowsChanged` gives it.
    void refresh(int onlyRow);

    AutomationsSidebarModel& m_sidebar;
    std::vector<SidebarRow> m_rows;
};

} // namespace mivo
