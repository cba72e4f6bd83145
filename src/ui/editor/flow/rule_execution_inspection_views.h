#pragma once

#include "ui/editor/flow/rule_flow_inspection.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace mivo {

class AutomationLinkButton;

/// The "Inspect Mode" link that turns inspect mode on.
class RuleExecutionInspectEntry final : public QWidget {
    Q_OBJECT
public:
    explicit RuleExecutionInspectEntry(std::function<void()> enterInspect, QWidget* parent = nullptr);
    AutomationLinkButton* link() const { return m_link; }

private:
    AutomationLinkButton* m_link;
};

/// The inspected run on one line: its status icon, text and (for a success) duration, then
/// "Stop Execution" while it runs and "Exit Inspect". Texts are the secondary colour at 0.82;
/// the icon takes the status colour, the stop link the danger colour (brighter on hover).
class RuleExecutionInspectionStatus final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> exitInspect;
        std::function<void()> stopExecution;
    };

    RuleExecutionInspectionStatus(Actions actions, QWidget* parent = nullptr);

    void setStatus(const RuleFlowEditorInspectionStatus& status);
    const RuleFlowEditorInspectionStatus& status() const { return m_status; }

    /// The status text and, when shown, the duration, in order.
    QStringList texts() const;
    QWidget* statusIcon() const { return m_icon; }
    /// None while the run cannot be stopped.
    AutomationLinkButton* stopLink() const { return m_stop; }
    AutomationLinkButton* exitLink() const { return m_exit; }
    /// The icon's colour.
    QColor iconColor() const;

private:
    void rebuildLinks();

    Actions m_actions;
    RuleFlowEditorInspectionStatus m_status;
    QWidget* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_duration = nullptr;
    QWidget* m_links = nullptr;
    AutomationLinkButton* m_stop = nullptr;
    AutomationLinkButton* m_exit = nullptr;
};

} // namespace mivo
