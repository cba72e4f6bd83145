#pragma once

#include "model/document/rule_node.h"
#include "model/presentation/rule_variable_scope.h"
#include "platform/uuid_key.h"
#include "shared/telemetry_value.h"
#include "ui/component_picker/rule_node_editor_route.h"
#include "ui/controls/value_binding.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class AnalyticsTracker;
class RuleComponentCatalog;

using RuleNodeBinding = ValueBinding<RuleNode>;

/// The fixed texts of an instance list, by node kind.
struct RuleComponentInstanceListTexts {
    QString addButtonTitle;
    /// Empty for a condition node, whose tip is the match-mode sentence.
    QString tip;
    QString emptyMessage;
    QString emptyLinkTitle;

    static RuleComponentInstanceListTexts of(RuleNodeKind kind);
};

/// Everything the instance list does apart from its widgets: the rows' scopes and instance
/// bindings, deleting and clearing with their events, the match mode, and reordering by drag
/// and drop. The node is read and written only through the binding it is given.
///
/// A drag is Idle or Dragging: `beginDrag` starts one, `moveDraggedInstance` moves the dragged
/// instance live as rows are entered, `completeInstanceDrop` (a drop on the list) reports the
/// move and ends it, and `endDrag` ends it whatever happened (the drag operation returned), so
/// no captured scope or starting index outlives its drag. Main thread only.
class RuleComponentInstanceListModel final {
public:
    RuleComponentInstanceListModel(QUuid ruleID, RuleNodeBinding item, const RuleComponentCatalog& catalog,
                                   AnalyticsTracker* tracker);

    /// Asks the owner to open the picker for a target.
    std::function<void(const RuleNodeBlockPickerTarget&)> selectInstance;
    /// Ends text editing in the active window before instances are removed.
    std::function<void()> endTextEditing;

    const QUuid& ruleID() const { return m_ruleID; }
    RuleNode node() const { return m_item.get(); }
    const RuleComponentCatalog& catalog() const { return m_catalog; }
    AnalyticsTracker* tracker() const { return m_tracker; }

    /// The rule's root node (for titles and scopes); none outside a rule editor.
    void setRootNode(std::shared_ptr<const RuleNode> root) { m_root = std::move(root); }
    const std::shared_ptr<const RuleNode>& rootNode() const { return m_root; }
    /// The variables visible at the node: the scope of every row without one of its own.
    void setVariableScope(RuleVariableScope scope) { m_variableScope = std::move(scope); }
    const RuleVariableScope& variableScope() const { return m_variableScope; }

    void openPickerToAdd();
    void openPickerToReplace(int index);

    /// One scope per instance: the captured ones while a drag runs, else for an action node in
    /// a known rule each instance's own (the outputs of the actions above it), else none.
    UuidHash<RuleVariableScope> instanceVariableScopes() const;
    /// The row's scope out of `scopes`, else the node's.
    RuleVariableScope scopeFor(const QUuid& instanceID, const UuidHash<RuleVariableScope>& scopes) const;

    /// Reads the node's instance with `instanceID` (a fresh "component.unselected" placeholder
    /// when it is gone); writes replace it in the node, or do nothing when it is gone.
    ValueBinding<RuleComponentInstance> instanceBinding(const QUuid& instanceID) const;

    /// "component.unselected" with fresh id and the catalogue's defaults for that key.
    RuleComponentInstance placeholderInstance() const;

    void deleteInstance(const QUuid& instanceID);
    void clearInstances();
    /// Writes the match mode; false (and nothing written) when it is already the node's.
    bool setMatchMode(RuleConditionMatchMode mode);

    // Reordering.

    /// Starts a drag of the row at `index`; returns the text the dragged item carries.
    QString beginDrag(const QUuid& instanceID, int index, const UuidHash<RuleVariableScope>& scopes);
    /// The drag entered the row of `targetID`: the dragged instance takes its place. True
    /// when the node changed.
    bool moveDraggedInstance(const QUuid& targetID);
    /// A drop on a row or the list: reports a changed position, then ends the drag.
    void completeInstanceDrop();
    /// The drag operation returned: the drag state is cleared (moves already made stay, nothing
    /// is reported).
    void endDrag();

    bool isDragging() const { return m_draggingInstanceID.has_value(); }
    const std::optional<QUuid>& draggingInstanceID() const { return m_draggingInstanceID; }
    const std::optional<int>& draggingOriginalIndex() const { return m_draggingOriginalIndex; }
    const std::optional<UuidHash<RuleVariableScope>>& draggingVariableScopes() const {
        return m_draggingVariableScopes;
    }

    // Event properties.

    TelemetryProperties nodeAnalyticsProperties(const RuleNode& node) const;
    TelemetryProperties instanceAnalyticsProperties(const RuleNode& node,
                                                    const RuleComponentInstance& instance) const;
    std::optional<QString> displayTitle(const RuleComponentInstance& instance, RuleNodeKind kind) const;

private:
    void clearDragState();

    QUuid m_ruleID;
    RuleNodeBinding m_item;
    const RuleComponentCatalog& m_catalog;
    AnalyticsTracker* m_tracker;
    std::shared_ptr<const RuleNode> m_root;
    RuleVariableScope m_variableScope;
    std::optional<QUuid> m_draggingInstanceID;
    std::optional<int> m_draggingOriginalIndex;
    std::optional<UuidHash<RuleVariableScope>> m_draggingVariableScopes;
};

/// The first index of the instance with `instanceID`, or none.
std::optional<int> instanceIndex(const RuleNode& node, const QUuid& instanceID);

} // namespace mivo
