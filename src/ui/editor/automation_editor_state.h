#pragma once

#include "model/document/automation_rule.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/validation/rule_validation_result.h"
#include "ui/component_picker/rule_node_editor_route.h"
#include "ui/controls/text/rule_text_undo_grouping.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace mivo {

class AnalyticsTracker;
class RuleComponentCatalog;
class RuleExecutionStatusStore;
class RuleUndoCoordinator;

/// The rule editor pane's state apart from its widgets: which node the drawer is open on and
/// what it shows, the drawer's route and trigger-parameter picker layer, the variables offered
/// to the drawer's node, the title field's focus, the Escape order that closes the topmost layer,
/// leaving inspect mode and the grouping of text edits for undo.
///
/// The drawer is open exactly while a node is selected. Opening from the closed state gives
/// the drawer its content at once and selects the node on the next turn of the event loop (a
/// queued call), so the drawer slides in with its content in place.
///
/// Main thread. The services must outlive the state.
class AutomationEditorState final : public QObject {
    Q_OBJECT
public:
    struct Services {
        /// Reads the store's current rule / hands a changed rule to the store.
        std::function<AutomationRule()> rule;
        std::function<void(AutomationRule)> setRule;
        std::function<RuleValidationResult()> validationResult;
        RuleExecutionStatusStore& statusStore;
        RuleUndoCoordinator& undo;
        const RuleComponentCatalog& catalog;
        AnalyticsTracker& analytics;
    };

    static constexpr qreal drawerWidth = 290;

    explicit AutomationEditorState(Services services, QObject* parent = nullptr);

    AutomationRule rule() const { return m_services.rule(); }
    RuleValidationResult validationResult() const { return m_services.validationResult(); }

    const std::optional<QUuid>& selectedNodeID() const { return m_selectedNodeID; }
    bool isDrawerOpen() const { return m_selectedNodeID.has_value(); }
    const std::optional<QUuid>& drawerNodeID() const { return m_drawerNodeID; }
    const RuleNode& drawerPlaceholderNode() const { return m_drawerPlaceholderNode; }
    const RuleVariableScope& drawerVariableScope() const { return m_drawerVariableScope; }
    const RuleNodeEditorRoute& nodeEditorRoute() const { return m_route; }
    const std::optional<QString>& triggerPickerParameterID() const { return m_triggerPickerParameterID; }
    int nodeEditorDismissalGeneration() const { return m_dismissalGeneration; }
    bool isRuleTitleFocused() const { return m_isRuleTitleFocused; }

    /// The rule passes validation and the status store inspects it.
    bool isInspectingCurrentRule() const;
    /// Escape closes a layer while the drawer is open or the rule is inspected.
    bool isEscapeMonitorActive() const { return isDrawerOpen() || isInspectingCurrentRule(); }

    /// The flow editor's write of the selection: a node opens it from the canvas, none closes.
    void writeSelectionFromCanvas(const std::optional<QUuid>& nodeID);
    void openComponentEditor(const QUuid& nodeID, const QString& entryPoint);
    void closeComponentEditor(const QString& inputMethod);
    /// A validation issue of the node was chosen: the title loses the focus and the drawer shows
    /// the node's editor.
    void selectValidationIssue(const QUuid& nodeID);
    /// Closes the topmost open layer: the trigger-parameter picker, the component picker, the
    /// drawer, then the inspection.
    void closeTopLayer();
    void exitInspectMode(const QString& inputMethod);

    /// The drawer's node: the node it shows, or the placeholder when it shows none or its node
    /// is gone from the rule.
    RuleNode drawerNode() const;
    /// The drawer's edit of its node; dropped when the node is gone from the rule.
    void writeDrawerNode(RuleNode node);
    void setNodeEditorRoute(RuleNodeEditorRoute route);
    void setTriggerPickerParameterID(std::optional<QString> parameterID);
    void setRuleTitleFocused(bool focused);

    /// The variables a node of the edited rule may use: those its ancestors offer; the empty
    /// scope for a node not in the rule.
    RuleVariableScope variableScope(const QUuid& nodeID) const;

    /// Runs a text edit under `key` so that the undo history merges a run of such edits.
    RuleTextUndoGroupingAction textUndoGrouping();

    /// The store changed: another rule shown, or the shown rule's value changed.
    void refreshRule();

signals:
    /// Any of the state above changed.
    void changed();
    void ruleTitleFocusChanged(bool focused);
    /// The drawer opened or closed.
    void drawerOpenChanged(bool open);

private:
    void completeComponentEditorOpening(const QUuid& nodeID);
    void setSelectedNodeID(std::optional<QUuid> nodeID);
    void closeComponentPicker();
    void handleRuleIDChange();
    QString ruleIDText() const;

    Services m_services;
    QUuid m_ruleID;
    AutomationRule m_lastRule;
    std::optional<QUuid> m_selectedNodeID;
    std::optional<QUuid> m_drawerNodeID;
    RuleNode m_drawerPlaceholderNode;
    RuleVariableScope m_drawerVariableScope;
    RuleNodeEditorRoute m_route = RuleNodeEditorRoute::editor();
    std::optional<QString> m_triggerPickerParameterID;
    int m_dismissalGeneration = 0;
    bool m_isRuleTitleFocused = false;
};

} // namespace mivo
