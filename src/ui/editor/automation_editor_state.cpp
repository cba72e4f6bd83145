#include "ui/editor/automation_editor_state.h"

#include "engine/status/rule_execution_status_store.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"
#include "store/rule_undo_coordinator.h"
#include "ui/component_views/rule_block_presentation.h"

#include <QScopeGuard>

namespace mivo {

namespace {

RuleNode makePlaceholderNode() {
    RuleNode node;
    node.id = QUuid::createUuid();
    node.kind = RuleNodeKind::action;
    node.title = QStringLiteral("Do");
    return node;
}

TelemetryProperties nodeProperties(const QUuid& ruleID, const RuleNode& node) {
    return {{QStringLiteral("rule_id"), uuidText(ruleID)},
            {QStringLiteral("node_id"), uuidText(node.id)},
            {QStringLiteral("editor_kind"), storedString(node.kind)},
            {QStringLiteral("component_count"), qint64(node.instances.size())}};
}

} // namespace

AutomationEditorState::AutomationEditorState(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_drawerPlaceholderNode(makePlaceholderNode()) {
    m_lastRule = m_services.rule();
    m_ruleID = m_lastRule.id;
}

QString AutomationEditorState::ruleIDText() const { return uuidText(m_ruleID); }

bool AutomationEditorState::isInspectingCurrentRule() const {
    const auto& inspection = m_services.statusStore.inspection();
    return inspection && inspection->ruleID == m_ruleID && m_services.validationResult().isValid();
}

void AutomationEditorState::setSelectedNodeID(std::optional<QUuid> nodeID) {
    if (nodeID == m_selectedNodeID) {
        return;
    }
    const bool wasOpen = isDrawerOpen();
    m_selectedNodeID = nodeID;
    ++m_dismissalGeneration;
    m_route = RuleNodeEditorRoute::editor();
    m_triggerPickerParameterID.reset();
    emit changed();
    if (wasOpen != isDrawerOpen()) {
        emit drawerOpenChanged(isDrawerOpen());
    }
}

void AutomationEditorState::writeSelectionFromCanvas(const std::optional<QUuid>& nodeID) {
    if (nodeID) {
        openComponentEditor(*nodeID, QStringLiteral("canvas_node"));
    } else {
        setSelectedNodeID(std::nullopt);
    }
}

void AutomationEditorState::openComponentEditor(const QUuid& nodeID, const QString& entryPoint) {
    const bool wasClosed = !isDrawerOpen();
    const std::optional<QUuid> previousNodeID = m_drawerNodeID;
    const AutomationRule rule = m_services.rule();
    const RuleNode* previousNode = previousNodeID ? rule.ruleData.findNode(*previousNodeID) : nullptr;

    m_drawerNodeID = nodeID;
    m_drawerVariableScope = variableScope(nodeID);

    if (const RuleNode* node = rule.ruleData.findNode(nodeID)) {
        TelemetryProperties properties = nodeProperties(rule.id, *node);
        properties.insert(QStringLiteral("entry_point"), entryPoint);
        if (wasClosed) {
            m_services.analytics.track(AnalyticsEvent::componentEditorOpen, properties);
        } else if (previousNodeID != nodeID) {
            if (previousNodeID) {
                properties.insert(QStringLiteral("previous_node_id"), uuidText(*previousNodeID));
            }
            if (previousNode) {
                properties.insert(QStringLiteral("previous_editor_kind"), storedString(previousNode->kind));
            }
            m_services.analytics.track(AnalyticsEvent::componentEditorSwitch, properties);
        }
    }
    emit changed();

    if (wasClosed) {
        QMetaObject::invokeMethod(
            this, [this, nodeID] { completeComponentEditorOpening(nodeID); }, Qt::QueuedConnection);
    } else {
        setSelectedNodeID(nodeID);
    }
}

void AutomationEditorState::completeComponentEditorOpening(const QUuid& nodeID) {
    if (!m_selectedNodeID && m_drawerNodeID == nodeID) {
        setSelectedNodeID(nodeID);
    }
}

void AutomationEditorState::closeComponentEditor(const QString& inputMethod) {
    if (m_drawerNodeID) {
        const AutomationRule rule = m_services.rule();
        if (const RuleNode* node = rule.ruleData.findNode(*m_drawerNodeID)) {
            TelemetryProperties properties = nodeProperties(rule.id, *node);
            properties.insert(QStringLiteral("input_method"), inputMethod);
            m_services.analytics.track(AnalyticsEvent::componentEditorClose, properties);
        }
    }
    setSelectedNodeID(std::nullopt);
    if (!m_route.isEditor() || m_triggerPickerParameterID) {
        m_route = RuleNodeEditorRoute::editor();
        m_triggerPickerParameterID.reset();
        emit changed();
    }
}

void AutomationEditorState::closeComponentPicker() {
    const RuleNodeBlockPickerTarget target = *m_route.pickerTarget();
    if (m_drawerNodeID) {
        const AutomationRule rule = m_services.rule();
        if (const RuleNode* node = rule.ruleData.findNode(*m_drawerNodeID)) {
            TelemetryProperties properties{{QStringLiteral("rule_id"), uuidText(rule.id)},
                                           {QStringLiteral("node_id"), uuidText(node->id)},
                                           {QStringLiteral("picker_kind"), storedString(target.nodeKind)},
                                           {QStringLiteral("selection_mode"), target.instanceIndex
                                                                                  ? QStringLiteral("change")
                                                                                  : QStringLiteral("add")},
                                           {QStringLiteral("input_method"), QStringLiteral("escape_key")}};
            const std::optional<int> index = target.instanceIndex;
            if (index && *index >= 0 && std::size_t(*index) < node->instances.size()) {
                const RuleComponentInstance& current = node->instances[std::size_t(*index)];
                properties.insert(QStringLiteral("current_component_key"), current.key.rawValue());
                if (const auto title =
                        ruleComponentDisplayTitle(current, node->kind, &rule.ruleData, m_services.catalog)) {
                    properties.insert(QStringLiteral("current_component_title"), *title);
                }
            }
            m_services.analytics.track(AnalyticsEvent::componentPickerClose, properties);
        }
    }
    setNodeEditorRoute(RuleNodeEditorRoute::editor());
}

void AutomationEditorState::selectValidationIssue(const QUuid& nodeID) {
    setRuleTitleFocused(false);
    openComponentEditor(nodeID, QStringLiteral("validation_toast"));
    setNodeEditorRoute(RuleNodeEditorRoute::editor());
    setTriggerPickerParameterID(std::nullopt);
}

void AutomationEditorState::closeTopLayer() {
    if (m_triggerPickerParameterID) {
        setTriggerPickerParameterID(std::nullopt);
    } else if (m_route.pickerTarget()) {
        closeComponentPicker();
    } else if (m_selectedNodeID) {
        closeComponentEditor(QStringLiteral("escape_key"));
    } else {
        exitInspectMode(QStringLiteral("escape_key"));
    }
}

void AutomationEditorState::exitInspectMode(const QString& inputMethod) {
    TelemetryProperties properties{{QStringLiteral("rule_id"), ruleIDText()},
                                   {QStringLiteral("input_method"), inputMethod}};
    const auto& inspection = m_services.statusStore.inspection();
    if (inspection && inspection->executionID) {
        properties.insert(QStringLiteral("execution_id"), uuidText(*inspection->executionID));
    }
    m_services.analytics.track(AnalyticsEvent::canvasExitInspect, properties);
    m_services.statusStore.clearInspection();
}

RuleNode AutomationEditorState::drawerNode() const {
    if (!m_drawerNodeID) {
        return m_drawerPlaceholderNode;
    }
    const AutomationRule rule = m_services.rule();
    const RuleNode* node = rule.ruleData.findNode(*m_drawerNodeID);
    return node ? *node : m_drawerPlaceholderNode;
}

void AutomationEditorState::writeDrawerNode(RuleNode node) {
    if (!m_drawerNodeID) {
        return;
    }
    AutomationRule rule = m_services.rule();
    RuleNode* existing = rule.ruleData.findNode(*m_drawerNodeID);
    if (!existing) {
        return;
    }
    *existing = std::move(node);
    m_services.setRule(std::move(rule));
}

void AutomationEditorState::setNodeEditorRoute(RuleNodeEditorRoute route) {
    if (route != m_route) {
        m_route = std::move(route);
        emit changed();
    }
}

void AutomationEditorState::setTriggerPickerParameterID(std::optional<QString> parameterID) {
    if (parameterID != m_triggerPickerParameterID) {
        m_triggerPickerParameterID = std::move(parameterID);
        emit changed();
    }
}

void AutomationEditorState::setRuleTitleFocused(bool focused) {
    if (focused == m_isRuleTitleFocused) {
        return;
    }
    m_isRuleTitleFocused = focused;
    emit ruleTitleFocusChanged(focused);
    if (focused) {
        // Editing the title ends the inspection of a past run.
        m_services.statusStore.clearInspection();
    }
}

RuleVariableScope AutomationEditorState::variableScope(const QUuid& nodeID) const {
    const AutomationRule rule = m_services.rule();
    const auto path = RuleVariableScope::nodePath(nodeID, rule.ruleData);
    if (!path) {
        return RuleVariableScope::empty();
    }
    std::vector<const RuleNode*> ancestors(path->begin(), path->end() - 1);
    RuleVariableScope scope = RuleVariableScope::collectGroups(ancestors, m_services.catalog);
    scope.triggerVariableGroups = RuleVariableScope::titledTriggerGroups(scope.triggerVariableGroups);
    scope.actionVariableGroups = RuleVariableScope::titledActionGroups(scope.actionVariableGroups);
    return scope;
}

RuleTextUndoGroupingAction AutomationEditorState::textUndoGrouping() {
    RuleUndoCoordinator* undo = &m_services.undo;
    return RuleTextUndoGroupingAction([undo](const QString& key, const std::function<void()>& body) {
        // A grouping inside another is part of the outer edit and keeps its key: a typed value
        // written through a binding that groups its own writes (a condition's operand) still
        // merges with the keystrokes before it.
        if (undo->activeCoalescingKey()) {
            body();
            return;
        }
        undo->setActiveCoalescingKey(key);
        const auto restore = qScopeGuard([undo] { undo->setActiveCoalescingKey(std::nullopt); });
        body();
    });
}

void AutomationEditorState::refreshRule() {
    AutomationRule rule = m_services.rule();
    if (rule.id != m_ruleID) {
        m_ruleID = rule.id;
        m_lastRule = std::move(rule);
        handleRuleIDChange();
        return;
    }
    if (rule == m_lastRule) {
        return;
    }
    m_lastRule = std::move(rule);
    if (m_selectedNodeID && m_drawerNodeID) {
        m_drawerVariableScope = variableScope(*m_drawerNodeID);
    }
    emit changed();
}

void AutomationEditorState::handleRuleIDChange() {
    m_services.statusStore.retargetInspection(m_ruleID);
    setRuleTitleFocused(false);
    setSelectedNodeID(std::nullopt);
    m_drawerNodeID.reset();
    m_drawerVariableScope = RuleVariableScope::empty();
    m_route = RuleNodeEditorRoute::editor();
    m_triggerPickerParameterID.reset();
    emit changed();
}

} // namespace mivo
