#include "ui/node_editor/rule_node_editor_drawer_model.h"

#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/conditions/rule_condition_expression.h"
#include "model/definitions/rule_component_support_state.h"
#include "model/json/json_coding.h"
#include "platform/clock.h"
#include "shared/analytics_tracker.h"
#include "ui/component_views/rule_block_presentation.h"

namespace mivo {

namespace {

QString selectionMode(const RuleNodeBlockPickerTarget& target) {
    return target.instanceIndex ? QStringLiteral("change") : QStringLiteral("add");
}

} // namespace

RuleNodeEditorDrawerModel::RuleNodeEditorDrawerModel(QUuid ruleID, RuleNodeEditorDrawerBindings bindings,
                                                     const RuleComponentCatalog& catalog,
                                                     AnalyticsTracker* tracker, const Clock& clock)
    : m_ruleID(ruleID)
    , m_bindings(std::move(bindings))
    , m_catalog(catalog)
    , m_tracker(tracker)
    , m_clock(clock) {}

const std::optional<RuleComponentKey>& RuleNodeEditorDrawerModel::selectedBlockKey(RuleNodeKind kind) const {
    static const std::optional<RuleComponentKey> none;
    switch (kind) {
    case RuleNodeKind::trigger:
        return m_triggerPickerSelectedBlockKey;
    case RuleNodeKind::action:
        return m_actionPickerSelectedBlockKey;
    case RuleNodeKind::condition:
        break;
    }
    return none;
}

int RuleNodeEditorDrawerModel::presentationRequestID(RuleNodeKind kind) const {
    switch (kind) {
    case RuleNodeKind::trigger:
        return m_triggerPickerPresentationRequestID;
    case RuleNodeKind::action:
        return m_actionPickerPresentationRequestID;
    case RuleNodeKind::condition:
        break;
    }
    return 0;
}

QString RuleNodeEditorDrawerModel::fallbackTitle(RuleNodeKind kind) {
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

TelemetryProperties RuleNodeEditorDrawerModel::nodeEventProperties() const {
    const RuleNode current = node();
    return {
        {QStringLiteral("rule_id"), uuidText(m_ruleID)},
        {QStringLiteral("node_id"), uuidText(current.id)},
        {QStringLiteral("editor_kind"), storedString(current.kind)},
        {QStringLiteral("component_count"), qint64(current.instances.size())},
    };
}

std::optional<RuleComponentInstance>
RuleNodeEditorDrawerModel::instanceAtIndex(std::optional<int> index) const {
    const RuleNode current = node();
    if (!index || *index < 0 || *index >= int(current.instances.size())) {
        return std::nullopt;
    }
    return current.instances[*index];
}

std::optional<RuleComponentKey>
RuleNodeEditorDrawerModel::pickerSelectedBlockKey(RuleNodeKind kind, std::optional<int> index) const {
    if (node().kind != kind) {
        return std::nullopt;
    }
    const auto instance = instanceAtIndex(index);
    if (!instance || instance->key.isUnselected()) {
        return std::nullopt;
    }
    return instance->key;
}

std::optional<QString> RuleNodeEditorDrawerModel::displayTitle(const RuleComponentInstance& instance) const {
    return ruleComponentDisplayTitle(instance, node().kind, m_root.get(), m_catalog);
}

PickerAnalyticsContext
RuleNodeEditorDrawerModel::makePickerAnalyticsContext(const RuleNodeBlockPickerTarget& target) const {
    PickerAnalyticsContext context;
    context.ruleID = m_ruleID;
    context.nodeID = node().id;
    context.pickerKind = target.nodeKind;
    context.selectionMode = selectionMode(target);
    if (const auto instance = instanceAtIndex(target.instanceIndex)) {
        context.currentComponentKey = instance->key;
        context.currentComponentTitle = displayTitle(*instance);
    }
    context.tracker = m_tracker;
    return context;
}

std::optional<RuleVariableReference>
RuleNodeEditorDrawerModel::selectedConditionVariable(const RuleNodeBlockPickerTarget& target) const {
    if (target.nodeKind != RuleNodeKind::condition || node().kind != RuleNodeKind::condition) {
        return std::nullopt;
    }
    const auto instance = instanceAtIndex(target.instanceIndex);
    if (!instance) {
        return std::nullopt;
    }
    return variableReferenceFromConditionInstance(*instance);
}

RuleNodeBlockPickerTarget RuleNodeEditorDrawerModel::layerTarget(RuleNodeKind kind) const {
    RuleNodeBlockPickerTarget target{kind, std::nullopt};
    if (m_pickerTarget && m_pickerTarget->nodeKind == kind) {
        target.instanceIndex = m_pickerTarget->instanceIndex;
    }
    return target;
}

bool RuleNodeEditorDrawerModel::isLayerVisible(RuleNodeKind kind) const {
    const auto target = route().pickerTarget();
    return target && target->nodeKind == kind;
}

void RuleNodeEditorDrawerModel::track(AnalyticsEvent event, const TelemetryProperties& properties) const {
    if (m_tracker) {
        m_tracker->track(event, properties);
    }
}

void RuleNodeEditorDrawerModel::setRoute(const RuleNodeEditorRoute& route, bool animated) {
    m_bindings.route.set(route);
    if (routeChanged) {
        routeChanged(animated);
    }
}

void RuleNodeEditorDrawerModel::trackPickerOpen(const RuleNodeBlockPickerTarget& target) {
    QString entryPoint;
    if (target.instanceIndex) {
        entryPoint = QStringLiteral("instance_change");
    } else {
        entryPoint = node().instances.empty() ? QStringLiteral("empty_state") : QStringLiteral("toolbar");
    }
    makePickerAnalyticsContext(target).track(AnalyticsEvent::componentPickerOpen,
                                             {{QStringLiteral("entry_point"), entryPoint}});
}

void RuleNodeEditorDrawerModel::openComponentPicker(const RuleNodeBlockPickerTarget& target) {
    TelemetryProperties properties = nodeEventProperties();
    if (const auto instance = instanceAtIndex(target.instanceIndex)) {
        properties.insert(QStringLiteral("component_instance_id"), uuidText(instance->id));
        properties.insert(QStringLiteral("component_key"), instance->key.rawValue());
        if (const auto title = displayTitle(*instance)) {
            properties.insert(QStringLiteral("component_title"), *title);
        }
        track(AnalyticsEvent::componentEditorClickChangeComponent, properties);
    } else {
        properties.insert(QStringLiteral("entry_point"), node().instances.empty()
                                                             ? QStringLiteral("empty_state")
                                                             : QStringLiteral("toolbar"));
        track(AnalyticsEvent::componentEditorClickAddComponent, properties);
    }
    m_bindings.triggerPickerParameterID.set(std::nullopt);
    m_pickerTarget = target;
    switch (target.nodeKind) {
    case RuleNodeKind::condition:
        trackPickerOpen(target);
        setRoute(RuleNodeEditorRoute::blockPicker(target), true);
        return;
    case RuleNodeKind::trigger:
        m_triggerPickerSelectedBlockKey = pickerSelectedBlockKey(target.nodeKind, target.instanceIndex);
        ++m_triggerPickerPresentationRequestID;
        break;
    case RuleNodeKind::action:
        m_actionPickerSelectedBlockKey = pickerSelectedBlockKey(target.nodeKind, target.instanceIndex);
        ++m_actionPickerPresentationRequestID;
        break;
    }
    // The pane of that kind, given the new request, prepares itself and asks to be shown.
    if (pickerStateChanged) {
        pickerStateChanged();
    }
}

void RuleNodeEditorDrawerModel::presentComponentPicker(const RuleNodeBlockPickerTarget& layerTarget,
                                                       int requestID) {
    if (!m_pickerTarget || *m_pickerTarget != layerTarget) {
        return;
    }
    if (layerTarget.nodeKind == RuleNodeKind::condition ||
        requestID != presentationRequestID(layerTarget.nodeKind)) {
        return;
    }
    if (!route().isEditor()) {
        return;
    }
    trackPickerOpen(layerTarget);
    setRoute(RuleNodeEditorRoute::blockPicker(layerTarget), true);
}

void RuleNodeEditorDrawerModel::closeComponentPicker(const QString& inputMethod) {
    const auto target = route().pickerTarget();
    if (!target) {
        return;
    }
    TelemetryProperties properties{
        {QStringLiteral("rule_id"), uuidText(m_ruleID)},
        {QStringLiteral("node_id"), uuidText(node().id)},
        {QStringLiteral("picker_kind"), storedString(target->nodeKind)},
        {QStringLiteral("selection_mode"), selectionMode(*target)},
    };
    if (const auto instance = instanceAtIndex(target->instanceIndex)) {
        properties.insert(QStringLiteral("current_component_key"), instance->key.rawValue());
        if (const auto title = displayTitle(*instance)) {
            properties.insert(QStringLiteral("current_component_title"), *title);
        }
    }
    properties.insert(QStringLiteral("input_method"), inputMethod);
    track(AnalyticsEvent::componentPickerClose, properties);
    setRoute(RuleNodeEditorRoute::editor(), true);
}

void RuleNodeEditorDrawerModel::noteNodeIdentity() {
    const QUuid id = node().id;
    const bool changed = m_nodeID && *m_nodeID != id;
    m_nodeID = id;
    if (changed) {
        resetPickerState();
    }
}

void RuleNodeEditorDrawerModel::resetPickerState() {
    m_pickerTarget.reset();
    m_triggerPickerSelectedBlockKey.reset();
    m_actionPickerSelectedBlockKey.reset();
    m_triggerPickerPresentationRequestID = 0;
    m_actionPickerPresentationRequestID = 0;
    m_bindings.triggerPickerParameterID.set(std::nullopt);
    setRoute(RuleNodeEditorRoute::editor(), false);
    if (pickerStateChanged) {
        pickerStateChanged();
    }
}

void RuleNodeEditorDrawerModel::titleFocused() {
    track(AnalyticsEvent::componentEditorFocusNodeName, nodeEventProperties());
}

void RuleNodeEditorDrawerModel::titleCommitted() {
    track(AnalyticsEvent::ruleNodeRenamed, nodeEventProperties());
}

TelemetryProperties
RuleNodeEditorDrawerModel::componentEventProperties(const RuleNode& current,
                                                    const RuleComponentInstance& instance) const {
    return {
        {QStringLiteral("rule_id"), uuidText(m_ruleID)},
        {QStringLiteral("node_id"), uuidText(current.id)},
        {QStringLiteral("editor_kind"), storedString(current.kind)},
        {QStringLiteral("component_count"), qint64(current.instances.size())},
        {QStringLiteral("component_instance_id"), uuidText(instance.id)},
        {QStringLiteral("component_key"), instance.key.rawValue()},
    };
}

void RuleNodeEditorDrawerModel::selectComponentDefinition(const RuleComponentDefinition& definition,
                                                          const RuleNodeBlockPickerTarget& target) {
    if (node().kind != target.nodeKind) {
        return;
    }
    makePickerAnalyticsContext(target).track(
        AnalyticsEvent::componentPickerSelectComponent,
        {{QStringLiteral("selected_component_key"), definition.key.rawValue()},
         {QStringLiteral("selected_component_title"), localizedComponentTitle(definition)}});
    applyComponentDefinition(definition, target);
}

void RuleNodeEditorDrawerModel::applyComponentDefinition(const RuleComponentDefinition& definition,
                                                         const RuleNodeBlockPickerTarget& target) {
    RuleComponentInstance instance{QUuid::createUuid(), definition.key, {}};
    instance.configuration.values =
        m_catalog.applyingDefaultValues(definition, definition.defaultConfiguration.values, true);
    // A new instance is completed once more with the catalogue's own definition of the key.
    const RuleComponentDefinition* known = m_catalog.definition(definition.key);
    if (!target.instanceIndex && known) {
        instance.configuration.values =
            m_catalog.applyingDefaultValues(*known, std::move(instance.configuration.values), true);
    }
    applyInstance(instance, target, localizedComponentTitle(definition));
}

void RuleNodeEditorDrawerModel::applyInstance(const RuleComponentInstance& instance,
                                              const RuleNodeBlockPickerTarget& target, const QString& title) {
    RuleNode current = node();
    TelemetryProperties properties;
    if (!target.instanceIndex) {
        current.instances.push_back(instance);
        m_bindings.item.set(current);
        properties = componentEventProperties(node(), instance);
        properties.insert(QStringLiteral("component_title"), title);
        track(AnalyticsEvent::ruleComponentAdded, properties);
    } else {
        const int index = *target.instanceIndex;
        if (index < 0 || index >= int(current.instances.size())) {
            return;
        }
        // The replaced instance keeps its id and place; nothing of its old configuration stays.
        RuleComponentInstance& replaced = current.instances[index];
        const QString previousKey = replaced.key.rawValue();
        replaced.key = instance.key;
        replaced.configuration = instance.configuration;
        const RuleComponentInstance changed = replaced;
        m_bindings.item.set(current);
        properties = componentEventProperties(node(), changed);
        properties.insert(QStringLiteral("previous_component_key"), previousKey);
        properties.insert(QStringLiteral("component_title"), title);
        track(AnalyticsEvent::ruleComponentReplaced, properties);
    }
    setRoute(RuleNodeEditorRoute::editor(), true);
}

QString RuleNodeEditorDrawerModel::conditionVariableTitle(const RuleAvailableVariable& variable) const {
    if (!variable.reference.key.startsWith(ActionKeys::customVariablePrefix)) {
        return variable.title;
    }
    if (const RuleComponentDefinition* definition =
            m_catalog.definition(RuleComponentKey(ActionKeys::variableSetCustom))) {
        return localizedComponentTitle(*definition);
    }
    return QStringLiteral("Set Custom Variable");
}

void RuleNodeEditorDrawerModel::selectConditionVariable(const RuleAvailableVariable& variable,
                                                        const RuleNodeBlockPickerTarget& target) {
    if (node().kind != RuleNodeKind::condition || target.nodeKind != RuleNodeKind::condition) {
        return;
    }
    RuleConditionExpression expression;
    expression.variable = variable.reference;
    const auto& operators = variable.schema.operators;
    expression.comparisonOperator = operators.isEmpty() ? RuleValueOperator::equals : operators.first();
    if (operators.isEmpty() || operatorTakesOperand(expression.comparisonOperator)) {
        expression.operand = defaultOperand(variable.schema, m_clock.now());
    }
    RuleComponentInstance instance;
    instance.id = QUuid::createUuid();
    instance.key = RuleComponentKey(variable.reference.key);
    instance.configuration.values = expression.configurationValues();
    if (const RuleComponentDefinition* known = m_catalog.definition(instance.key)) {
        instance.configuration.values =
            m_catalog.applyingDefaultValues(*known, std::move(instance.configuration.values), true);
    }
    const QString title = conditionVariableTitle(variable);
    makePickerAnalyticsContext(target).track(
        AnalyticsEvent::componentPickerSelectComponent,
        {{QStringLiteral("selected_component_key"), variable.reference.key},
         {QStringLiteral("selected_component_title"), title}});
    applyInstance(instance, target, title);
}

} // namespace mivo
