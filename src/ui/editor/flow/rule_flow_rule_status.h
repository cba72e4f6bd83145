#pragma once

#include "engine/status/rule_execution_status_store.h"
#include "model/document/automation_rule.h"
#include "model/validation/rule_validation_result.h"
#include "platform/cancellation_token.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class AnalyticsTracker;
class Clock;

/// Which indicator a rule status toast shows.
enum class RuleFlowRuleStatusToastStyle { incomplete, complete };

/// The status toast on screen: why the rule won't run, or that it is ready.
struct RuleFlowEditorRuleStatusToast {
    RuleFlowRuleStatusToastStyle style = RuleFlowRuleStatusToastStyle::incomplete;
    /// The node the message is about; none for the whole rule.
    std::optional<QUuid> nodeID;
    /// "**" runs are bold.
    QString message;
    /// Seconds it stays; none: until replaced or closed.
    std::optional<double> duration;

    /// "style:node:message:duration", node "rule" and duration "none" when absent.
    QString id() const;
    friend bool operator==(const RuleFlowEditorRuleStatusToast&,
                           const RuleFlowEditorRuleStatusToast&) = default;
};

/// The validation toast the rule's current state calls for.
struct RuleFlowEditorIncompleteToast {
    std::optional<QUuid> nodeID;
    QString message;

    QString id() const;
    friend bool operator==(const RuleFlowEditorIncompleteToast&,
                           const RuleFlowEditorIncompleteToast&) = default;
};

/// "Rule won’t run: " and the issue's message, naming its node when the tree holds it:
/// `Rule won’t run: Allow Accessibility access for “Do”.`
QString ruleIncompleteMessage(const RuleValidationIssue& issue, const RuleNode& root);
/// The toast for the result's first error; without one, for a trigger that could not be
/// armed, about the trigger node of the failed provider's component (`Rule won’t run: The
/// global hotkey could not be registered in “When”.`); none for a rule that can run.
std::optional<RuleFlowEditorIncompleteToast>
ruleIncompleteToast(const RuleValidationResult& result, const RuleNode& root,
                    const std::optional<RuleTriggerArmingFailure>& triggerFailure = std::nullopt);

/// The editor's readiness toast and completeness reports: a toast that says why the rule won't
/// run while it has an error or while its trigger could not be armed, "Rule is ready to run."
/// for 1.8 s when it becomes valid (or its trigger is armed after all), and the "Rule -
/// Completeness Changed" event on each flip of one rule's validity (a switch to another rule
/// reports nothing). Main thread; the clock and tracker must outlive it.
class RuleFlowRuleStatus final : public QObject {
    Q_OBJECT
public:
    static constexpr double kReadyDuration = 1.8;
    static inline const QString kReadyMessage = QStringLiteral("Rule is ready to run.");

    struct Inputs {
        std::function<AutomationRule()> rule;
        std::function<RuleValidationResult()> validationResult;
        std::function<void(const QUuid&)> selectValidationIssue;
        /// Writes the rule back (a root that is no trigger is replaced once).
        std::function<void(AutomationRule)> setRule;
        /// Why the rule's trigger could not be armed; none while it listens (or unknown).
        std::function<std::optional<RuleTriggerArmingFailure>()> triggerFailure{};
        /// Whether `handleTriggersArmed` follows every arming of the runtime. An enabled rule
        /// that turns valid is then called ready only once its trigger is armed: one the
        /// desktop refuses shows why at once, never "ready" first.
        bool armingIsAnnounced = false;
    };

    RuleFlowRuleStatus(Inputs inputs, Clock& clock, AnalyticsTracker& analytics, QObject* parent = nullptr);
    ~RuleFlowRuleStatus() override;

    const std::optional<RuleFlowEditorRuleStatusToast>& toast() const { return m_toast; }

    /// The editor came on screen with its rule.
    void handleAppear();
    /// The editor shows another rule.
    void handleRuleChange();
    /// The rule or its validation changed: reacts to a flip of validity and to a new first
    /// error.
    void handleValidationUpdate();
    /// The runtime armed the rules anew: a trigger that could not be armed shows why, one
    /// armed after all shows the rule ready.
    void handleTriggerFailureUpdate();
    /// The runtime armed the rules anew, whether or not a failure changed: a rule that turned
    /// valid meanwhile is ready now, or says why its trigger could not be armed.
    void handleTriggersArmed();
    /// The editor left the screen: a pending dismissal is dropped.
    void handleDisappear();

    /// The toast's click: reports it and opens the node.
    void selectValidationIssueFromToast(const QUuid& nodeID);
    void clearRuleStatusToast();

signals:
    void toastChanged();

private:
    void updateRuleStatusToast(bool wasValid);
    void showReadyToast();
    void trackCompletenessChange(bool wasValid, bool isValid);
    void setToast(std::optional<RuleFlowEditorRuleStatusToast> toast);
    std::optional<RuleTriggerArmingFailure> triggerFailure() const;
    std::optional<RuleFlowEditorIncompleteToast> incompleteToast(const RuleValidationResult& result,
                                                                 const RuleNode& root) const;
    void cancelDismissal();

    Inputs m_inputs;
    Clock& m_clock;
    AnalyticsTracker& m_analytics;
    std::optional<RuleFlowEditorRuleStatusToast> m_toast;
    std::unique_ptr<CancellationSource> m_dismissal;
    std::optional<QUuid> m_observedRuleID;
    std::optional<bool> m_observedIsValid;
    std::optional<RuleFlowEditorIncompleteToast> m_incompleteToast;
    /// The rule turned valid and the runtime has not armed it yet.
    bool m_readyAwaitsArming = false;
};

} // namespace mivo
