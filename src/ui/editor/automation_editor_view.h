#pragma once

#include "platform/uuid_key.h"
#include "ui/editor/automation_editor_drawer.h"
#include "ui/editor/automation_editor_state.h"
#include "ui/editor/flow/rule_flow_editor_canvas.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class AnalyticsTracker;
class AutomationEditorDrawerFrame;
class AutomationEditorHeader;
class Clock;
class ExecutionLogWindowCoordinator;
class RuleComponentCatalog;
struct RuleExecutionCanvasSnapshot;
class RuleExecutionStatusStore;
class RuleFlowEditorView;
class RuleFlowNodeMeasurementCache;
class RuleStore;
class Settings;

/// The right-hand pane of the main window while a rule is selected: the editor header over the
/// flow editor, the node editor drawer over the trailing edge of the flow editor (under the
/// header, which keeps the whole width), the pane's background and the hairline along its top. It edits the
/// store's rule, opens the drawer on the node chosen on the canvas or from a validation issue, closes the
/// topmost layer on Escape, and groups text edits for undo. The workspace keeps one view and switches it to
/// another rule with `setRuleID`.
///
/// Main thread. The services must outlive the view.
class AutomationEditorView final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RuleStore& store;
        RuleExecutionStatusStore& statusStore;
        AnalyticsTracker& analytics;
        Clock& clock;
        Settings& settings;
        const RuleComponentCatalog& catalog;
        ExecutionLogWindowCoordinator& logWindow;
        /// Creates the log window when it is not open.
        std::function<void()> openLogWindow;
        /// Asks the runtime to stop one run of the rule; a run no longer active is left alone.
        std::function<QCoro::Task<void>(QUuid executionID)> cancelExecution;
        /// The drawer's content; the node editor drawer when not given.
        AutomationEditorDrawerFactory makeDrawer = {};
        /// Puts the application's views into the drawer's services (instance editors and picker
        /// panes); without it the default drawer shows plain stand-ins.
        std::function<RuleNodeEditorServices(RuleNodeEditorServices)> nodeEditorViews = {};
        /// The cards' measurements and preview sentences (`makeRuleFlowMeasurementCache`);
        /// without it the canvas keeps a cache of its own that presents nothing.
        RuleFlowNodeMeasurementCache* flowMeasurements = nullptr;
    };

    AutomationEditorView(Services services, const QUuid& ruleID, QWidget* parent = nullptr);
    ~AutomationEditorView() override;

    const QUuid& ruleID() const { return m_ruleID; }
    /// Shows another rule in this view: the drawer closes and an inspection moves to the rule.
    void setRuleID(const QUuid& ruleID);

    /// Opens the node's editor as choosing one of its validation issues does.
    void selectValidationIssue(const QUuid& nodeID);

    AutomationEditorState& state() const { return *m_state; }
    AutomationEditorHeader& header() const { return *m_header; }
    RuleFlowEditorView& flowEditor() const { return *m_flow; }
    AutomationEditorDrawerFrame& drawer() const { return *m_drawer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AutomationRule rule() const;
    void setRule(AutomationRule rule);
    void refresh();
    void updateSnapshot();
    void updateEnvironment();
    void updateDrawer();
    void layoutChildren();
    const UuidHash<QString>& ruleTitles() const;
    /// After a change of the store: one rule's title follows it, anything more drops the titles.
    void followRuleTitles(const std::optional<QUuid>& onlyRuleID);

    Services m_services;
    QUuid m_ruleID;
    // Every rule's title by identifier, for the values that name a rule; kept between
    // refreshes and made again after any change but one rule's own.
    mutable std::optional<UuidHash<QString>> m_ruleTitles;
    AutomationEditorState* m_state = nullptr;
    AutomationEditorHeader* m_header = nullptr;
    RuleFlowEditorView* m_flow = nullptr;
    AutomationEditorDrawerFrame* m_drawer = nullptr;
    bool m_refreshing = false;
    RuleTextUndoGroupingAction m_textUndoGrouping;
    /// The run the canvas shows, read again when the status store or the rule's validity changes.
    std::shared_ptr<const RuleExecutionCanvasSnapshot> m_canvasSnapshot;
    bool m_snapshotValidity = false;
};

} // namespace mivo
