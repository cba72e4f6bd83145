#include "ui/editor/flow/rule_flow_rule_status.h"

#include "model/document/rule_node_kind_counts.h"
#include "model/document/rule_node_tree.h"
#include "model/json/json_coding.h"
#include "platform/clock.h"
#include "platform/rule_coded_error.h"
#include "shared/analytics_tracker.h"
#include "shared/localization.h"

#include <QPointer>
#include <algorithm>
#include <functional>
#include <utility>

namespace mivo {

namespace {

QString fallbackTitle(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return QStringLiteral("When");
    case RuleNodeKind::condition:
        return QStringLiteral("If");
    case RuleNodeKind::action:
        break;
    }
    return QStringLiteral("Do");
}

QString statusName(bool isValid) {
    return isValid ? QStringLiteral("complete") : QStringLiteral("incomplete");
}

} // namespace

QString RuleFlowEditorRuleStatusToast::id() const {
    return QStringList{style == RuleFlowRuleStatusToastStyle::complete ? QStringLiteral("complete")
                                                                       : QStringLiteral("incomplete"),
                       nodeID ? nodeID->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("rule"),
                       message, duration ? QString::number(*duration) : QStringLiteral("none")}
        .join(QLatin1Char(':'));
}

QString RuleFlowEditorIncompleteToast::id() const {
    return (nodeID ? nodeID->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("rule")) +
           QLatin1Char(':') + message;
}

QString ruleIncompleteMessage(const RuleValidationIssue& issue, const RuleNode& root) {
    const RuleNode* node = issue.nodeID ? root.findNode(*issue.nodeID) : nullptr;
    if (!node) {
        return localizedAppStringWithArguments(
            QStringLiteral("rule.status.wont-run"), QStringLiteral("Rule won’t run: {reason}"),
            {{QStringLiteral("reason"), issue.message}}, AppStringTable::AppUI);
    }
    QString title = node->title.trimmed();
    if (title.isEmpty()) {
        title = fallbackTitle(node->kind);
    }
    // The frame ends the sentence: the reason's own end mark goes, whichever language it is in.
    QString text = issue.message.trimmed();
    if (text.endsWith(u'.') || text.endsWith(u'。')) {
        text.chop(1);
    }
    const bool asksForAccess = text.startsWith(QLatin1String("Allow ")) ||
                               text.startsWith(QLatin1String("Enable ")) ||
                               text.startsWith(QLatin1String("Install "));
    const PlaceholderArguments arguments{{QStringLiteral("reason"), text}, {QStringLiteral("node"), title}};
    return asksForAccess
               ? localizedAppStringWithArguments(QStringLiteral("rule.status.wont-run-for-node"),
                                                 QStringLiteral("Rule won’t run: {reason} for “{node}”."),
                                                 arguments, AppStringTable::AppUI)
               : localizedAppStringWithArguments(QStringLiteral("rule.status.wont-run-in-node"),
                                                 QStringLiteral("Rule won’t run: {reason} in “{node}”."),
                                                 arguments, AppStringTable::AppUI);
}

std::optional<RuleFlowEditorIncompleteToast>
ruleIncompleteToast(const RuleValidationResult& result, const RuleNode& root,
                    const std::optional<RuleTriggerArmingFailure>& triggerFailure) {
    if (const auto error = result.firstError()) {
        return RuleFlowEditorIncompleteToast{error->nodeID, ruleIncompleteMessage(*error, root)};
    }
    if (!triggerFailure) {
        return std::nullopt;
    }
    // The trigger node holding the failed provider's component, else the root trigger.
    const RuleComponentKey componentKey(triggerFailure->componentKey);
    std::optional<QUuid> nodeID;
    const std::function<void(const RuleNode&)> find = [&](const RuleNode& node) {
        if (node.kind == RuleNodeKind::trigger && std::any_of(node.instances.begin(), node.instances.end(),
                                                              [&](const RuleComponentInstance& instance) {
                                                                  return instance.key == componentKey;
                                                              })) {
            nodeID = node.id;
        }
        for (auto child = node.children.begin(); !nodeID && child != node.children.end(); ++child) {
            find(*child);
        }
    };
    find(root);
    if (!nodeID && root.kind == RuleNodeKind::trigger) {
        nodeID = root.id;
    }
    const RuleValidationIssue issue =
        RuleValidationIssue::error(componentKey, nodeID, triggerFailure->message);
    return RuleFlowEditorIncompleteToast{nodeID, ruleIncompleteMessage(issue, root)};
}

RuleFlowRuleStatus::RuleFlowRuleStatus(Inputs inputs, Clock& clock, AnalyticsTracker& analytics,
                                       QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_clock(clock)
    , m_analytics(analytics) {}

RuleFlowRuleStatus::~RuleFlowRuleStatus() { cancelDismissal(); }

void RuleFlowRuleStatus::handleAppear() {
    // A rule whose root is no trigger gets an empty "When" root; writing an unchanged rule
    // back leaves the store alone.
    AutomationRule rule = m_inputs.rule();
    const RuleNode root = rule.ruleData;
    insertRootTrigger(rule);
    if (!(rule.ruleData == root) && m_inputs.setRule) {
        m_inputs.setRule(rule);
    }
    const RuleValidationResult result = m_inputs.validationResult();
    m_readyAwaitsArming = false;
    m_observedRuleID = rule.id;
    m_observedIsValid = result.isValid();
    m_incompleteToast = incompleteToast(result, rule.ruleData);
    updateRuleStatusToast(result.isValid());
}

void RuleFlowRuleStatus::handleRuleChange() {
    clearRuleStatusToast();
    handleAppear();
}

void RuleFlowRuleStatus::handleValidationUpdate() {
    const AutomationRule rule = m_inputs.rule();
    const RuleValidationResult result = m_inputs.validationResult();
    const bool isValid = result.isValid();
    if (m_observedRuleID != rule.id || !m_observedIsValid) {
        m_observedRuleID = rule.id;
        m_observedIsValid = isValid;
        m_incompleteToast = incompleteToast(result, rule.ruleData);
        return;
    }
    const bool wasValid = *m_observedIsValid;
    m_observedIsValid = isValid;
    const auto incomplete = incompleteToast(result, rule.ruleData);
    const bool incompleteChanged = incomplete != m_incompleteToast;
    m_incompleteToast = incomplete;
    if (isValid != wasValid) {
        trackCompletenessChange(wasValid, isValid);
        m_readyAwaitsArming = false;
        // A valid rule whose trigger could not be armed (so far) says so instead.
        if (isValid && !m_incompleteToast && m_inputs.armingIsAnnounced && rule.isEnabled) {
            // Its trigger is armed with this version only after the hand-over to the runtime;
            // until then the old reason is gone and nothing is claimed yet. A rule switched
            // off is never armed: it is ready as soon as it is valid.
            m_readyAwaitsArming = true;
            clearRuleStatusToast();
        } else if (isValid && !m_incompleteToast) {
            showReadyToast();
        } else {
            updateRuleStatusToast(true);
        }
        return;
    }
    if (incompleteChanged) {
        updateRuleStatusToast(isValid);
    }
}

void RuleFlowRuleStatus::handleTriggerFailureUpdate() {
    const AutomationRule rule = m_inputs.rule();
    if (m_observedRuleID != rule.id) {
        return; // not shown yet: appearing reads it
    }
    const RuleValidationResult result = m_inputs.validationResult();
    const auto incomplete = incompleteToast(result, rule.ruleData);
    if (!result.isValid() || incomplete == m_incompleteToast) {
        m_incompleteToast = incomplete;
        return;
    }
    const bool wasFailing = m_incompleteToast.has_value();
    m_incompleteToast = incomplete;
    if (m_incompleteToast) {
        m_readyAwaitsArming = false;
        updateRuleStatusToast(true);
    } else if (wasFailing) {
        m_readyAwaitsArming = false;
        showReadyToast();
    }
}

void RuleFlowRuleStatus::handleTriggersArmed() {
    if (!std::exchange(m_readyAwaitsArming, false)) {
        return;
    }
    const AutomationRule rule = m_inputs.rule();
    const RuleValidationResult result = m_inputs.validationResult();
    if (m_observedRuleID != rule.id || !result.isValid()) {
        return;
    }
    m_incompleteToast = incompleteToast(result, rule.ruleData);
    if (m_incompleteToast) {
        updateRuleStatusToast(true);
    } else {
        showReadyToast();
    }
}

std::optional<RuleTriggerArmingFailure> RuleFlowRuleStatus::triggerFailure() const {
    return m_inputs.triggerFailure ? m_inputs.triggerFailure() : std::nullopt;
}

std::optional<RuleFlowEditorIncompleteToast>
RuleFlowRuleStatus::incompleteToast(const RuleValidationResult& result, const RuleNode& root) const {
    return ruleIncompleteToast(result, root, triggerFailure());
}

void RuleFlowRuleStatus::handleDisappear() {
    if (m_dismissal) {
        m_dismissal->cancel();
    }
}

void RuleFlowRuleStatus::updateRuleStatusToast(bool wasValid) {
    const bool isValid = m_inputs.validationResult().isValid();
    if (m_incompleteToast) {
        cancelDismissal();
        setToast(RuleFlowEditorRuleStatusToast{RuleFlowRuleStatusToastStyle::incomplete,
                                               m_incompleteToast->nodeID, m_incompleteToast->message,
                                               std::nullopt});
    } else if (isValid && !wasValid) {
        showReadyToast();
    } else if (isValid) {
        clearRuleStatusToast();
    }
}

void RuleFlowRuleStatus::showReadyToast() {
    const RuleFlowEditorRuleStatusToast ready{RuleFlowRuleStatusToastStyle::complete, std::nullopt,
                                              kReadyMessage, kReadyDuration};
    cancelDismissal();
    setToast(ready);
    m_dismissal = std::make_unique<CancellationSource>();
    [](QPointer<RuleFlowRuleStatus> self, CancellationToken token, QString id) -> QCoro::Task<void> {
        try {
            Clock& clock = self->m_clock;
            co_await clock.sleep(std::chrono::milliseconds(qint64(kReadyDuration * 1000)), token);
        } catch (const CancellationError&) {
            co_return;
        }
        if (self && !token.isCancelled() && self->m_toast && self->m_toast->id() == id) {
            self->m_dismissal.reset();
            self->setToast(std::nullopt);
        }
    }(QPointer(this), m_dismissal->token(), ready.id());
}

void RuleFlowRuleStatus::clearRuleStatusToast() {
    cancelDismissal();
    setToast(std::nullopt);
}

void RuleFlowRuleStatus::selectValidationIssueFromToast(const QUuid& nodeID) {
    m_analytics.track(AnalyticsEvent::canvasClickValidationToast,
                      TelemetryProperties{{QStringLiteral("rule_id"), uuidText(m_inputs.rule().id)},
                                          {QStringLiteral("node_id"), uuidText(nodeID)}});
    if (m_inputs.selectValidationIssue) {
        m_inputs.selectValidationIssue(nodeID);
    }
}

void RuleFlowRuleStatus::trackCompletenessChange(bool wasValid, bool isValid) {
    const AutomationRule rule = m_inputs.rule();
    const RuleNodeKindCounts counts = kindCounts(rule.ruleData);
    m_analytics.track(AnalyticsEvent::ruleCompletenessChanged,
                      TelemetryProperties{{QStringLiteral("rule_id"), uuidText(rule.id)},
                                          {QStringLiteral("from_status"), statusName(wasValid)},
                                          {QStringLiteral("to_status"), statusName(isValid)},
                                          {QStringLiteral("node_count"), qint64(counts.total)},
                                          {QStringLiteral("trigger_node_count"), qint64(counts.trigger)},
                                          {QStringLiteral("condition_node_count"), qint64(counts.condition)},
                                          {QStringLiteral("action_node_count"), qint64(counts.action)}});
}

void RuleFlowRuleStatus::setToast(std::optional<RuleFlowEditorRuleStatusToast> toast) {
    if (toast == m_toast) {
        return;
    }
    m_toast = std::move(toast);
    emit toastChanged();
}

void RuleFlowRuleStatus::cancelDismissal() {
    if (m_dismissal) {
        m_dismissal->cancel();
        m_dismissal.reset();
    }
}

} // namespace mivo
