#pragma once

#include "model/document/automation_rule.h"
#include "shared/analytics_event.h"
#include "shared/telemetry_value.h"
#include "store/rule_persistence_coordinator.h"
#include "ui/controls/text/rule_text_undo_grouping.h"
#include "ui/editor/rule_execution_status_button.h"

#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;

namespace mivo {

class AnalyticsTracker;
class AutomationEditorKeyMonitor;
class AutomationIconButton;
class RuleBehaviorMenu;
class RuleTitleField;
class ToggleSwitch;

/// The save status beside the undo buttons: nothing while idle, "Saving...", "Saved", or
/// "Save failed" in the danger colour (the failure's message is not shown here).
class SaveStatusLabel final : public QLabel {
    Q_OBJECT
public:
    explicit SaveStatusLabel(QWidget* parent = nullptr);

    /// The text a status shows; empty for idle.
    static QString textFor(const RulePersistenceCoordinator::Status& status);
    void setStatus(const RulePersistenceCoordinator::Status& status);
    const RulePersistenceCoordinator::Status& status() const { return m_status; }
    /// The width it takes with the longest text a status shows.
    int widestWidth() const;

private:
    void applyColor();
    RulePersistenceCoordinator::Status m_status;
};

/// The rule's on/off switch with its caption "Enabled" while labels are shown.
class RuleEnabledControl final : public QWidget {
    Q_OBJECT
public:
    explicit RuleEnabledControl(QWidget* parent = nullptr);

    void setEnabledValue(bool enabled);
    void setShowsLabel(bool shows);
    bool showsLabel() const;
    ToggleSwitch* toggle() const { return m_switch; }
    QLabel* label() const { return m_label; }

signals:
    /// The user clicked the switch, asking for `enabled`.
    void enabledRequested(bool enabled);

private:
    void applyLabelColor();

    QLabel* m_label;
    ToggleSwitch* m_switch;
};

/// The strip along the top of the rule editor: the rule's title field, its on/off switch, the
/// behaviour menu, undo and redo, the save status and the execution status button. Where the
/// row is short of room the run status shortens its line first, then the switch drops its
/// caption; the title keeps its width. Every user action is reported; Ctrl+Z and Ctrl+Shift+Z undo and redo
/// the rule's edits while it is shown (its key monitor, which the editor also uses for Escape).
///
/// Main thread. The services must outlive the header.
class AutomationEditorHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 54;
    static constexpr int minimumWindowLeading = 168;
    static constexpr int minimumLeadingPadding = 16;

    struct Services {
        AnalyticsTracker& analytics;
        RulePersistenceCoordinator& persistence;
        RuleExecutionStatusButton::Services statusButton;
    };
    struct Actions {
        std::function<AutomationRule()> rule;
        std::function<void(AutomationRule)> setRule;
        std::function<bool()> canUndo;
        std::function<bool()> canRedo;
        std::function<void()> undo;
        std::function<void()> redo;
        std::function<void(const QString&)> renameRuleTitle;
    };

    AutomationEditorHeader(Services services, Actions actions, QWidget* parent = nullptr);
    ~AutomationEditorHeader() override;

    /// The row's leading padding for a header whose left edge is `x` in its window: it never
    /// starts nearer than 168 to the window's left edge, and has at least 16 of its own.
    static int leadingPadding(int x);

    /// Reads the rule and the undo availability again; another rule gets a new status button.
    void refresh();
    void setInspectionAvailable(bool available);
    void setUndoGrouping(RuleTextUndoGroupingAction grouping);
    /// Follows the header's place in its window; the pane calls it when it moves.
    void updateLeadingPadding();

    /// The user's actions, as the controls run them.
    void setRuleEnabled(bool enabled);
    void setStartBehavior(RuleStartBehavior behavior);
    void setNotificationBehavior(RuleNotificationBehavior behavior);
    void undo(const QString& inputMethod);
    void redo(const QString& inputMethod);

    RuleTitleField* titleField() const { return m_titleField; }
    RuleEnabledControl* enabledControl() const { return m_enabledControl; }
    RuleBehaviorMenu* behaviorMenu() const { return m_behaviorMenu; }
    AutomationIconButton* undoButton() const { return m_undoButton; }
    AutomationIconButton* redoButton() const { return m_redoButton; }
    SaveStatusLabel* saveStatusLabel() const { return m_saveStatus; }
    RuleExecutionStatusButton* statusButton() const { return m_statusButton; }
    AutomationEditorKeyMonitor& keyMonitor() const { return *m_keyMonitor; }

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateUndoButtons();
    /// Shows the switch's caption while the row has room for it.
    void updateControlLabels();
    void track(AnalyticsEvent event, TelemetryProperties properties = {});

    Services m_services;
    Actions m_actions;
    QUuid m_ruleID;
    bool m_isInspectionAvailable = false;
    QHBoxLayout* m_row;
    RuleTitleField* m_titleField;
    RuleEnabledControl* m_enabledControl;
    RuleBehaviorMenu* m_behaviorMenu;
    AutomationIconButton* m_undoButton;
    AutomationIconButton* m_redoButton;
    SaveStatusLabel* m_saveStatus;
    RuleExecutionStatusButton* m_statusButton = nullptr;
    std::unique_ptr<AutomationEditorKeyMonitor> m_keyMonitor;
};

} // namespace mivo
