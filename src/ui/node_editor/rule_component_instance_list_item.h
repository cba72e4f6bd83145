#pragma once

#include "model/document/rule_node.h"
#include "model/presentation/rule_variable_scope.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "ui/node_editor/rule_node_editor_views.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace mivo {

class AutomationIconButton;
class AutomationIncompleteIndicator;
class AutomationLinkButton;
class InstantTooltipAnchor;
class RuleNodeEditorSectionDivider;

/// Where a row stands in its list.
struct RuleComponentInstanceListItemConfiguration {
    QUuid ruleID;
    QUuid nodeID;
    RuleNodeKind nodeKind = RuleNodeKind::action;
    int componentCount = 0;
    RuleVariableScope variableScope;
    int index = 0;
    bool canReorder = false;
    bool canDelete = true;
    bool showsBottomDivider = false;
};

/// The handle a row is dragged by: an up-and-down arrow in a 22-point square, darker with a
/// faint circle under the pointer, an open hand as the cursor. A press moved past the drag
/// distance runs `dragStarted`.
class RuleInstanceDragHandle final : public QWidget {
    Q_OBJECT
public:
    explicit RuleInstanceDragHandle(QWidget* parent = nullptr);

    std::function<void()> dragStarted;
    std::function<void(bool)> hoverChanged;
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override { return QSize(22, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
    std::optional<QPoint> m_pressPosition;
};

/// The six layout values of a drag preview, with the values a row passes.
struct RuleNodeInstanceDragPreviewMetrics {
    qreal verticalPadding = 10;
    qreal headerHeight = 22;
    qreal headerContentSpacing = 8;
    qreal headerControlSpacing = 5;
    qreal headerControlSize = 22;
    qreal frameHeight = 360;

    static constexpr qreal cardWidth = 290;
    /// Never narrower than the card: 480 with the row's values.
    qreal frameWidth() const;
    /// How far the card sits below the frame's top: 159 with the row's values.
    qreal cardOffset() const;
};

/// The picture that follows the pointer while a row is dragged: a 290-wide card with the row's
/// title, the handle and trash symbols and the instance's editor (constant: nothing done in it
/// reaches any data), in a clear frame placed so that the copied handle lies at its centre.
class RuleNodeInstanceDragPreview final : public QWidget {
    Q_OBJECT
public:
    using Metrics = RuleNodeInstanceDragPreviewMetrics;

    RuleNodeInstanceDragPreview(RuleNodeKind nodeKind, QString title, RuleComponentInstance instance,
                                const RuleNodeEditorServices& services, Metrics metrics = {},
                                QWidget* parent = nullptr);

    QWidget* card() const { return m_card; }
    const Metrics& metrics() const { return m_metrics; }

private:
    Metrics m_metrics;
    QWidget* m_card;
};

/// One row of a node's instance list: "Action #2", the "Change" link, the drag handle and the
/// delete button (these only while the pointer is over the row), the instance's editor, a
/// marker with the validator's message when the instance is incomplete, and a divider along
/// the bottom when the list asks for one. Every effect goes through the callbacks.
class RuleComponentInstanceListItem final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> beginDrag;
        std::function<void()> select;
        std::function<void()> remove;
        /// Drag enter, move, leave and drop events that reach the row.
        std::function<void(QEvent*)> dropEvent;
    };

    /// The editor is made once, for the configuration's rule, kind and scope.
    RuleComponentInstanceListItem(QUuid instanceID,
                                  const RuleComponentInstanceListItemConfiguration& configuration,
                                  std::shared_ptr<const RuleNode> root,
                                  ValueBinding<RuleComponentInstance> instance,
                                  ValueBinding<std::optional<QString>> triggerPickerParameterID,
                                  const RuleNodeEditorServices& services, Callbacks callbacks,
                                  QWidget* parent = nullptr);

    /// Places the row and checks its instance again; `root` is the rule's root node.
    void configure(const RuleComponentInstanceListItemConfiguration& configuration,
                   std::shared_ptr<const RuleNode> root);
    const RuleComponentInstanceListItemConfiguration& configuration() const { return m_configuration; }
    const QUuid& instanceID() const { return m_instanceID; }

    /// "Trigger #1", "Action #3" and the like.
    static QString instanceTitle(RuleNodeKind kind, int index);
    const std::optional<QString>& incompleteMessage() const { return m_incompleteMessage; }
    bool isIncomplete() const { return m_incompleteMessage.has_value(); }
    /// An unchosen component is incomplete but shows no marker.
    bool showsIncompleteMarker() const;
    ComponentEditorAnalyticsContext editorAnalyticsContext() const;

    bool isItemHovering() const { return m_itemHovering; }

    /// The preview of the instance as it is now.
    RuleNodeInstanceDragPreview* makeDragPreview() const;

    QLabel* titleLabel() const { return m_title; }
    AutomationLinkButton* changeLink() const { return m_change; }
    RuleInstanceDragHandle* dragHandle() const { return m_handle; }
    AutomationIconButton* deleteButton() const { return m_delete; }
    AutomationIncompleteIndicator* incompleteMarker() const { return m_marker; }
    RuleNodeEditorSectionDivider* bottomDivider() const { return m_divider; }
    RuleNodeInstanceEditorView* editor() const { return m_editor; }
    QWidget* editorHost() const { return m_editorHost; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setItemHovering(bool hovering);
    void updateHoverControls(bool animated);
    void placeOverlays();
    void applyEnvironment();
    void applyPalette();

    QUuid m_instanceID;
    ValueBinding<RuleComponentInstance> m_instance;
    const RuleNodeEditorServices& m_services;
    Callbacks m_callbacks;
    RuleComponentInstanceListItemConfiguration m_configuration;
    std::shared_ptr<const RuleNode> m_root;
    std::optional<QString> m_incompleteMessage;
    bool m_configured = false;
    bool m_itemHovering = false;

    QLabel* m_title;
    AutomationLinkButton* m_change;
    QWidget* m_controls;
    RuleInstanceDragHandle* m_handle;
    AutomationIconButton* m_delete;
    QWidget* m_editorHost;
    RuleNodeInstanceEditorView* m_editor;
    AutomationIncompleteIndicator* m_marker;
    InstantTooltipAnchor* m_markerTooltip = nullptr;
    RuleNodeEditorSectionDivider* m_divider;
};

} // namespace mivo
