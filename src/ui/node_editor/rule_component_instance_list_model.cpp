#include "ui/node_editor/rule_component_instance_list_model.h"

#include "model/catalog/rule_component_catalog.h"
#include "model/json/json_coding.h"
#include "shared/analytics_tracker.h"
#include "ui/component_views/rule_block_presentation.h"

#include <algorithm>

namespace mivo {

namespace {

/// The root with the edited node as the binding holds it now, so scopes and titles never lag
/// behind an edit the owner has not handed back yet.
std::optional<RuleNode> currentRoot(const std::shared_ptr<const RuleNode>& root, const RuleNode& node) {
    if (!root) {
        return std::nullopt;
    }
    RuleNode copy = *root;
    if (RuleNode* held = copy.findNode(node.id)) {
        *held = node;
    }
    return copy;
}

} // namespace

std::optional<int> instanceIndex(const RuleNode& node, const QUuid& instanceID) {
    const auto found =
        std::find_if(node.instances.begin(), node.instances.end(),
                     [&](const RuleComponentInstance& instance) { return instance.id == instanceID; });
    if (found == node.instances.end()) {
        return std::nullopt;
    }
    return int(found - node.instances.begin());
}

RuleComponentInstanceListTexts RuleComponentInstanceListTexts::of(RuleNodeKind kind) {
    switch (kind) {
    case RuleNodeKind::trigger:
        return {QStringLiteral("Add Trigger"), QStringLiteral("This rule starts when any trigger matches."),
                QStringLiteral("At least one trigger is required."), QStringLiteral("Add a trigger")};
    case RuleNodeKind::condition:
        return {QStringLiteral("Select Variable"), QString(),
                QStringLiteral("Conditions evaluate a selected variable."),
                QStringLiteral("Select a variable")};
    case RuleNodeKind::action:
        break;
    }
    return {QStringLiteral("Add Action"), QStringLiteral("Actions run in the order they appear."),
            QStringLiteral("At least one action is required."), QStringLiteral("Add an action")};
}

RuleComponentInstanceListModel::RuleComponentInstanceListModel(QUuid ruleID, RuleNodeBinding item,
                                                               const RuleComponentCatalog& catalog,
                                                               AnalyticsTracker* tracker)
    : m_ruleID(ruleID)
    , m_item(std::move(item))
    , m_catalog(catalog)
    , m_tracker(tracker) {}

void RuleComponentInstanceListModel::openPickerToAdd() {
    if (selectInstance) {
        selectInstance(RuleNodeBlockPickerTarget{node().kind, std::nullopt});
    }
}

void RuleComponentInstanceListModel::openPickerToReplace(int index) {
    if (selectInstance) {
        selectInstance(RuleNodeBlockPickerTarget{node().kind, index});
    }
}

UuidHash<RuleVariableScope> RuleComponentInstanceListModel::instanceVariableScopes() const {
    if (m_draggingVariableScopes) {
        return *m_draggingVariableScopes;
    }
    const RuleNode current = node();
    if (current.kind != RuleNodeKind::action) {
        return {};
    }
    const std::optional<RuleNode> root = currentRoot(m_root, current);
    if (!root) {
        return {};
    }
    return RuleVariableScope::scopesByInstance(*root, current.id, m_catalog);
}

RuleVariableScope RuleComponentInstanceListModel::scopeFor(const QUuid& instanceID,
                                                           const UuidHash<RuleVariableScope>& scopes) const {
    const auto found = scopes.constFind(instanceID);
    return found != scopes.constEnd() ? *found : m_variableScope;
}

RuleComponentInstance RuleComponentInstanceListModel::placeholderInstance() const {
    RuleComponentInstance placeholder;
    placeholder.id = QUuid::createUuid();
    placeholder.key = RuleComponentKey(RuleComponentKey::unselectedRawValue());
    if (const RuleComponentDefinition* definition = m_catalog.definition(placeholder.key)) {
        placeholder.configuration.values = m_catalog.applyingDefaultValues(*definition, {}, true);
    }
    return placeholder;
}

ValueBinding<RuleComponentInstance>
RuleComponentInstanceListModel::instanceBinding(const QUuid& instanceID) const {
    ValueBinding<RuleComponentInstance> binding;
    binding.get = [this, instanceID] {
        const RuleNode current = node();
        if (const auto index = instanceIndex(current, instanceID)) {
            return current.instances[*index];
        }
        return placeholderInstance();
    };
    binding.set = [this, instanceID](RuleComponentInstance instance) {
        RuleNode current = node();
        if (const auto index = instanceIndex(current, instanceID)) {
            current.instances[*index] = std::move(instance);
            m_item.set(std::move(current));
        }
    };
    return binding;
}

std::optional<QString> RuleComponentInstanceListModel::displayTitle(const RuleComponentInstance& instance,
                                                                    RuleNodeKind kind) const {
    return ruleComponentDisplayTitle(instance, kind, m_root.get(), m_catalog);
}

TelemetryProperties RuleComponentInstanceListModel::nodeAnalyticsProperties(const RuleNode& current) const {
    return {
        {QStringLiteral("rule_id"), uuidText(m_ruleID)},
        {QStringLiteral("node_id"), uuidText(current.id)},
        {QStringLiteral("editor_kind"), storedString(current.kind)},
        {QStringLiteral("component_count"), qint64(current.instances.size())},
    };
}

TelemetryProperties
RuleComponentInstanceListModel::instanceAnalyticsProperties(const RuleNode& current,
                                                            const RuleComponentInstance& instance) const {
    TelemetryProperties properties = nodeAnalyticsProperties(current);
    properties.insert(QStringLiteral("component_instance_id"), uuidText(instance.id));
    properties.insert(QStringLiteral("component_key"), instance.key.rawValue());
    if (const auto title = displayTitle(instance, current.kind)) {
        properties.insert(QStringLiteral("component_title"), *title);
    }
    return properties;
}

void RuleComponentInstanceListModel::deleteInstance(const QUuid& instanceID) {
    RuleNode current = node();
    const auto index = instanceIndex(current, instanceID);
    if (!index) {
        return;
    }
    const RuleComponentInstance removed = current.instances[*index];
    if (m_tracker) {
        m_tracker->track(AnalyticsEvent::componentEditorClickDeleteComponent,
                         instanceAnalyticsProperties(current, removed));
    }
    if (endTextEditing) {
        endTextEditing();
    }
    std::erase_if(current.instances,
                  [&](const RuleComponentInstance& instance) { return instance.id == instanceID; });
    m_item.set(current);
    if (m_tracker) {
        TelemetryProperties properties = instanceAnalyticsProperties(node(), removed);
        properties.insert(QStringLiteral("deletion_source"), QStringLiteral("instance_delete"));
        m_tracker->track(AnalyticsEvent::ruleComponentDeleted, properties);
    }
}

void RuleComponentInstanceListModel::clearInstances() {
    RuleNode current = node();
    const std::vector<RuleComponentInstance> kept = current.instances;
    if (m_tracker) {
        m_tracker->track(AnalyticsEvent::componentEditorClickClearComponents,
                         nodeAnalyticsProperties(current));
    }
    if (endTextEditing) {
        endTextEditing();
    }
    current.instances.clear();
    m_item.set(current);
    if (!m_tracker) {
        return;
    }
    const RuleNode cleared = node();
    QList<TelemetryProperties> deleted;
    for (const RuleComponentInstance& instance : kept) {
        TelemetryProperties properties = instanceAnalyticsProperties(cleared, instance);
        properties.insert(QStringLiteral("deletion_source"), QStringLiteral("clear_all"));
        deleted.append(properties);
    }
    m_tracker->trackEach(AnalyticsEvent::ruleComponentDeleted, deleted);
}

bool RuleComponentInstanceListModel::setMatchMode(RuleConditionMatchMode mode) {
    RuleNode current = node();
    if (current.conditionMatchMode == mode) {
        return false;
    }
    current.conditionMatchMode = mode;
    m_item.set(std::move(current));
    return true;
}

QString RuleComponentInstanceListModel::beginDrag(const QUuid& instanceID, int index,
                                                  const UuidHash<RuleVariableScope>& scopes) {
    m_draggingVariableScopes = scopes;
    m_draggingInstanceID = instanceID;
    m_draggingOriginalIndex = index;
    return instanceID.toString(QUuid::WithoutBraces);
}

bool RuleComponentInstanceListModel::moveDraggedInstance(const QUuid& targetID) {
    if (!m_draggingInstanceID || *m_draggingInstanceID == targetID) {
        return false;
    }
    RuleNode current = node();
    const auto from = instanceIndex(current, *m_draggingInstanceID);
    const auto to = instanceIndex(current, targetID);
    if (!from || !to) {
        return false;
    }
    // Afterwards the dragged instance stands at `to`; those between moved one place towards `from`.
    auto& instances = current.instances;
    if (*from < *to) {
        std::rotate(instances.begin() + *from, instances.begin() + *from + 1, instances.begin() + *to + 1);
    } else {
        std::rotate(instances.begin() + *to, instances.begin() + *from, instances.begin() + *from + 1);
    }
    m_item.set(std::move(current));
    return true;
}

void RuleComponentInstanceListModel::completeInstanceDrop() {
    if (m_draggingInstanceID && m_draggingOriginalIndex) {
        const RuleNode current = node();
        const auto index = instanceIndex(current, *m_draggingInstanceID);
        if (index && *index != *m_draggingOriginalIndex && m_tracker) {
            TelemetryProperties properties = instanceAnalyticsProperties(current, current.instances[*index]);
            properties.insert(QStringLiteral("from_index"), qint64(*m_draggingOriginalIndex));
            properties.insert(QStringLiteral("to_index"), qint64(*index));
            m_tracker->track(AnalyticsEvent::componentEditorReorderComponent, properties);
            m_tracker->track(AnalyticsEvent::ruleComponentReordered, properties);
        }
    }
    clearDragState();
}

void RuleComponentInstanceListModel::endDrag() { clearDragState(); }

void RuleComponentInstanceListModel::clearDragState() {
    m_draggingInstanceID.reset();
    m_draggingOriginalIndex.reset();
    m_draggingVariableScopes.reset();
}

} // namespace mivo
