#pragma once

#include "platform/uuid_key.h"
#include "ui/editor/flow/rule_flow_editor_canvas.h"
#include "ui/editor/flow/rule_flow_editor_controller.h"
#include "ui/editor/flow/rule_flow_inspection.h"
#include "ui/editor/flow/rule_flow_rule_status.h"

#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;

namespace mivo {

class AnalyticsTracker;
class Clock;
class ExecutionLogWindow;
class RuleFlowCanvasTip;
class RuleExecutionInspectEntry;
class RuleExecutionInspectionStatus;
class RuleExecutionStatusStore;
class RuleFlowNodeMeasurementCache;
class RuleFlowRuleStatusToast;
class Settings;
class SlideFadeTransition;

/// The main area of the rule editor: the rule's flow on a zoomable, pannable canvas, the help
/// line with its reset link at the bottom right, below the canvas (never over a card), and a host
/// for the inspection line and status toast at the top left. A click on a card selects its node, a click on
/// the empty canvas ends the selection, a drag on it pans; every press on the canvas, cards included, first
/// takes the keyboard focus from the rule title (`canvasPressed`).
///
/// Main thread. The services must outlive the view.
class RuleFlowEditorView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal inspectorWidth = RuleFlowNodeFocus::inspectorWidth;
    static constexpr int tipTrailingPadding = 22;
    static constexpr int tipBottomPadding = 10;
    static constexpr int overlayLeading = 18;
    static constexpr int overlayTop = 12;

    struct Services {
        AnalyticsTracker& analytics;
        Clock& clock;
        Settings& settings;
        /// Where a preview row opens the log of an inspected run.
        ExecutionLogWindow* logWindow = nullptr;
        /// The cards' measurements and preview sentences; null: the canvas's own cache, which
        /// presents nothing.
        RuleFlowNodeMeasurementCache* measurements = nullptr;
        /// The runs to inspect; null: no inspection line.
        RuleExecutionStatusStore* statusStore = nullptr;
    };
    using InspectionStatus = RuleFlowEditorInspectionStatus;
    using RuleStatusToast = RuleFlowEditorRuleStatusToast;
    using IncompleteToast = RuleFlowEditorIncompleteToast;
    struct Inputs {
        std::function<AutomationRule()> rule;
        std::function<std::optional<QUuid>()> selectedNodeID;
        std::function<void(std::optional<QUuid>)> setSelectedNodeID;
        /// The canvas's own edits of the rule.
        std::function<void(AutomationRule)> setRule;
        std::function<bool()> isInspectorPresented;
        std::function<RuleValidationResult()> validationResult;
        /// Every rule's title by id, for values that name rules.
        std::function<UuidHash<QString>()> ruleTitles;
        std::function<void(const QUuid&)> selectValidationIssue;
        std::function<QCoro::Task<void>(QUuid)> cancelExecution;
    };

    RuleFlowEditorView(Services services, Inputs inputs, QWidget* parent = nullptr);
    ~RuleFlowEditorView() override;

    /// Reads the inputs again and reacts to what changed: another rule, a changed tree, the
    /// drawer opening or closing.
    void refresh();

    RuleFlowEditorController& controller() { return *m_controller; }
    RuleFlowEditorCanvas& canvas() const { return *m_canvas; }
    RuleFlowCanvasTip& helpTip() const { return *m_helpTip; }
    /// Where the inspection line and status toast go (18 from the leading edge, 12 from the top).
    QWidget& topLeadingOverlay() const { return *m_topLeadingOverlay; }
    /// The help line's trailing distance from the edge: 312 while the drawer is open, else 22,
    /// moving along the interface curve.
    qreal tipTrailingInset() const { return m_tipInset; }
    QVariantAnimation& tipAnimation() { return m_tipAnimation; }
    /// What the canvas's values show with: the current rule, and the titles of the rules that
    /// the rule's values name (with an untitled entry under the null identifier when none has
    /// one, so that titles are known to be there).
    RuleValueDisplayContext displayContext() const;
    /// What the inspection line shows now: none for the entry (or nothing, for an invalid rule).
    const std::optional<InspectionStatus>& inspectionStatus() const { return m_inspectionStatus; }
    /// The "Inspect Mode" link, shown while the rule is valid and not inspected.
    RuleExecutionInspectEntry& inspectEntry() const { return *m_inspectEntry; }
    /// The status bar, shown while the rule is inspected.
    RuleExecutionInspectionStatus& inspectionStatusBar() const { return *m_inspectionBar; }
    /// The readiness toast's state and its view, above the inspection line.
    RuleFlowRuleStatus& ruleStatus() const { return *m_ruleStatus; }
    RuleFlowRuleStatusToast& ruleStatusToast() const { return *m_ruleStatusToast; }
    /// How the entry, the status bar and the toast come and go: sliding from the top with a fade.
    SlideFadeTransition& inspectEntryTransition() const { return *m_inspectEntryTransition; }
    SlideFadeTransition& inspectionStatusBarTransition() const { return *m_inspectionBarTransition; }
    SlideFadeTransition& ruleStatusToastTransition() const { return *m_ruleStatusToastTransition; }

signals:
    /// A press anywhere on the canvas.
    void canvasPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool isBackground() const;
    void pushCanvasInputs();
    void updateHelpTip();
    /// The canvas, the help line below it and the top-leading overlay over it.
    void placeOverlays();
    /// The room the help line keeps below the canvas: none while it shows nothing.
    int tipBandHeight() const;
    void refreshInspection();
    void refreshRuleStatusToast();

    Services m_services;
    Inputs m_inputs;
    RuleFlowEditorController* m_controller;
    RuleFlowEditorCanvas* m_canvas;
    RuleFlowCanvasTip* m_helpTip;
    QWidget* m_topLeadingOverlay;
    RuleExecutionInspectEntry* m_inspectEntry = nullptr;
    RuleExecutionInspectionStatus* m_inspectionBar = nullptr;
    std::optional<InspectionStatus> m_inspectionStatus;
    RuleFlowRuleStatus* m_ruleStatus = nullptr;
    RuleFlowRuleStatusToast* m_ruleStatusToast = nullptr;
    SlideFadeTransition* m_inspectEntryTransition = nullptr;
    SlideFadeTransition* m_inspectionBarTransition = nullptr;
    SlideFadeTransition* m_ruleStatusToastTransition = nullptr;
    bool m_hasAppeared = false;
    QVariantAnimation m_tipAnimation;
    qreal m_tipInset = tipTrailingPadding;
    QUuid m_ruleID;
    RuleNode m_root;
    bool m_wasInspectorPresented = false;
    std::optional<QPointF> m_backgroundPress;
    bool m_isDraggingBackground = false;
};

} // namespace mivo
