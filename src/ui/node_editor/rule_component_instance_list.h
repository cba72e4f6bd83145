#pragma once

#include "platform/uuid_key.h"
#include "ui/node_editor/rule_component_instance_list_item.h"
#include "ui/node_editor/rule_component_instance_list_model.h"
#include "ui/node_editor/rule_node_editor_views.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QDrag;
class QDropEvent;
class QLabel;
class QMimeData;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace mivo {

class AutomationLinkButton;
class AutomationPrimaryButton;
class RuleConditionMatchModeTipText;
class RuleNodeEditorSectionDivider;

/// The list of a node's component instances: the add button (and "Clear" from two
/// instances on), the tip line (the AND/OR switch for a condition node), and a scroll area of
/// rows keyed by instance id, or the empty state. Rows are reordered by dragging their handle.
///
/// The node is read through the binding on `refresh`, which the owner calls after every change
/// it makes; the list refreshes itself after its own writes. Main thread only.
///
/// Drags: a row's drag carries `dragMimeType()` (naming this list and the instance) and the
/// instance id as plain text. Only drags of this list's own rows are taken; anything else
/// dropped on the list is ignored. The drag runs through `dragExecutor` (by default
/// `QDrag::exec`); whatever it returns ends the drag.
class RuleComponentInstanceList final : public QWidget {
    Q_OBJECT
public:
    RuleComponentInstanceList(QUuid ruleID, RuleNodeBinding item, RuleVariableScope variableScope,
                              ValueBinding<std::optional<QString>> triggerPickerParameterID,
                              const RuleNodeEditorServices& services, QWidget* parent = nullptr);
    ~RuleComponentInstanceList() override;

    RuleComponentInstanceListModel& model() { return m_model; }
    const RuleComponentInstanceListModel& model() const { return m_model; }

    void setVariableScope(RuleVariableScope scope);
    /// Reads the node again and brings header, tip, rows and empty state in step with it.
    void refresh();

    // Drag and drop.

    static QString dragMimeType();
    using DragExecutor = std::function<void(QDrag&)>;
    void setDragExecutor(DragExecutor executor);
    /// Starts dragging a row: the drag state is set and the drag (with its preview) made, but
    /// not executed. None for an instance the node does not hold.
    QDrag* beginRowDrag(const QUuid& instanceID);
    /// The drag operation returned: the drag state is cleared.
    void endRowDrag();
    /// `beginRowDrag`, the executor, `endRowDrag`: what a row's handle runs.
    void runRowDrag(const QUuid& instanceID);
    /// Whether a drag is one of this list's own rows.
    bool acceptsDrag(const QMimeData* mimeData, QObject* source) const;

    // Parts, for the owner and tests.

    QString addButtonTitle() const { return m_addButtonTitle; }
    AutomationPrimaryButton* addButton() const { return m_addButton; }
    AutomationLinkButton* clearLink() const { return m_clearLink; }
    QWidget* clearSpacer() const { return m_clearSpacer; }
    /// The tip of a trigger or action node, as set (shown on up to two lines of the width).
    QString tipText() const { return m_tipText; }
    QLabel* tipLabel() const { return m_tipLabel; }
    RuleConditionMatchModeTipText* matchModeTip() const { return m_matchModeTip; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    QWidget* bottomAnchor() const { return m_bottomAnchor; }
    QWidget* emptyState() const { return m_emptyState; }
    QLabel* emptyMessage() const { return m_emptyMessage; }
    AutomationLinkButton* emptyLink() const { return m_emptyLink; }
    /// The rows in the node's order.
    QList<RuleComponentInstanceListItem*> rows() const;
    RuleComponentInstanceListItem* row(const QUuid& instanceID) const;
    /// The scroll to a newly added instance, while it runs.
    QVariantAnimation* scrollAnimation() const { return m_scrollAnimation; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildHeader(RuleNodeKind kind);
    void layoutOverlays();
    void updateTip();
    void syncRows(const RuleNode& node, bool animated);
    void removeRow(RuleComponentInstanceListItem* row, bool animated);
    void handleDropEvent(QEvent* event, const std::optional<QUuid>& targetID);
    void scrollToBottom();
    /// Keeps the list's end in view after an add while the rows below the fold still grow.
    void followEnd();
    void endTextEditing();
    void writeNode(RuleNode node);

    RuleNodeBinding m_item;
    RuleNodeEditorServices m_services;
    ValueBinding<std::optional<QString>> m_triggerPickerParameterID;
    RuleComponentInstanceListModel m_model;
    QUuid m_listToken = QUuid::createUuid();
    DragExecutor m_dragExecutor;
    QPointer<QDrag> m_activeDrag;

    std::optional<QUuid> m_nodeID;
    std::optional<RuleNodeKind> m_headerKind;
    std::optional<int> m_lastCount;
    QString m_addButtonTitle;
    QString m_tipText;

    QWidget* m_header;
    QVBoxLayout* m_headerLayout;
    QWidget* m_headerRow = nullptr;
    AutomationPrimaryButton* m_addButton = nullptr;
    AutomationLinkButton* m_clearLink = nullptr;
    QWidget* m_clearSpacer = nullptr;
    QWidget* m_tipFrame;
    QLabel* m_tipLabel;
    RuleConditionMatchModeTipText* m_matchModeTip = nullptr;
    QScrollArea* m_scrollArea;
    QWidget* m_content;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_bottomAnchor;
    RuleNodeEditorSectionDivider* m_topDivider;
    QWidget* m_emptyState;
    QLabel* m_emptyMessage;
    AutomationLinkButton* m_emptyLink = nullptr;
    UuidHash<RuleComponentInstanceListItem*> m_rows;
    QList<QUuid> m_order;
    QPointer<QVariantAnimation> m_scrollAnimation;
    /// Since the last add, until the user scrolls, a row removed or another node: the list's end
    /// stays in view as the rows grow; `m_followedValue` is the scroll position it was given.
    bool m_followsEnd = false;
    int m_followedValue = 0;
    bool m_refreshing = false;
};

} // namespace mivo
