#pragma once

#include "model/document/rule_node.h"
#include "model/presentation/rule_available_variable.h"
#include "shared/telemetry_value.h"
#include "ui/component_picker/rule_node_editor_route.h"
#include "ui/controls/component_editor_analytics_context.h"
#include "ui/controls/value_binding.h"
#include "ui/node_editor/rule_component_instance_list_model.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

class AnalyticsTracker;
class Clock;
class RuleComponentCatalog;
struct RuleComponentDefinition;

/// What the drawer is bound to by its owner (the rule editor).
struct RuleNodeEditorDrawerBindings {
    RuleNodeBinding item;
    ValueBinding<RuleNodeEditorRoute> route;
    /// The parameter whose inline value picker is open in the node's editors; none when none is.
    ValueBinding<std::optional<QString>> triggerPickerParameterID;
};

/// The drawer's logic apart from its widgets: which picker serves which target, the request
/// numbers with which the trigger and action pickers ask to be shown, adding and replacing
/// instances after a choice, and the drawer's usage events. The node and the route are changed
/// only through the bindings. Main thread only.
class RuleNodeEditorDrawerModel final {
public:
    RuleNodeEditorDrawerModel(QUuid ruleID, RuleNodeEditorDrawerBindings bindings,
                              const RuleComponentCatalog& catalog, AnalyticsTracker* tracker,
                              const Clock& clock);

    /// Runs after every route write of the drawer; `animated` is false for a reset.
    std::function<void(bool animated)> routeChanged;
    /// Runs after the picker target, a selected key or a request counter changed.
    std::function<void()> pickerStateChanged;

    const QUuid& ruleID() const { return m_ruleID; }
    RuleNode node() const { return m_bindings.item.get(); }
    RuleNodeEditorRoute route() const { return m_bindings.route.get(); }
    const RuleNodeEditorDrawerBindings& bindings() const { return m_bindings; }
    const RuleComponentCatalog& catalog() const { return m_catalog; }
    AnalyticsTracker* tracker() const { return m_tracker; }

    void setRootNode(std::shared_ptr<const RuleNode> root) { m_root = std::move(root); }
    const std::shared_ptr<const RuleNode>& rootNode() const { return m_root; }

    const std::optional<RuleNodeBlockPickerTarget>& pickerTarget() const { return m_pickerTarget; }
    const std::optional<RuleComponentKey>& selectedBlockKey(RuleNodeKind kind) const;
    /// The trigger or action picker's request counter (0 for a condition).
    int presentationRequestID(RuleNodeKind kind) const;

    // Derived values.

    /// "rule_id", "node_id", "editor_kind", "component_count".
    TelemetryProperties nodeEventProperties() const;
    std::optional<RuleComponentKey> pickerSelectedBlockKey(RuleNodeKind kind, std::optional<int> index) const;
    std::optional<RuleComponentInstance> instanceAtIndex(std::optional<int> index) const;
    PickerAnalyticsContext makePickerAnalyticsContext(const RuleNodeBlockPickerTarget& target) const;
    std::optional<RuleVariableReference>
    selectedConditionVariable(const RuleNodeBlockPickerTarget& target) const;
    /// The target of a picker layer: its kind, with the index of `pickerTarget` when that is
    /// of the same kind.
    RuleNodeBlockPickerTarget layerTarget(RuleNodeKind kind) const;
    /// The route shows the picker of `kind`.
    bool isLayerVisible(RuleNodeKind kind) const;
    /// The title field's fallback: "When", "If" or "Do".
    static QString fallbackTitle(RuleNodeKind kind);

    // Operations.

    void openComponentPicker(const RuleNodeBlockPickerTarget& target);
    /// A trigger or action pane is ready to be shown for `layerTarget` and `requestID`.
    void presentComponentPicker(const RuleNodeBlockPickerTarget& layerTarget, int requestID);
    void closeComponentPicker(const QString& inputMethod);
    /// Call whenever the bound node may have changed; a new node identity resets the picker
    /// state (no event, no animation). The first call only records the identity.
    void noteNodeIdentity();
    void resetPickerState();
    void titleFocused();
    void titleCommitted();

    void selectComponentDefinition(const RuleComponentDefinition& definition,
                                   const RuleNodeBlockPickerTarget& target);
    void selectConditionVariable(const RuleAvailableVariable& variable,
                                 const RuleNodeBlockPickerTarget& target);

    /// The title a chosen variable is reported under.
    QString conditionVariableTitle(const RuleAvailableVariable& variable) const;

private:
    void setRoute(const RuleNodeEditorRoute& route, bool animated);
    void trackPickerOpen(const RuleNodeBlockPickerTarget& target);
    TelemetryProperties componentEventProperties(const RuleNode& node,
                                                 const RuleComponentInstance& instance) const;
    std::optional<QString> displayTitle(const RuleComponentInstance& instance) const;
    void applyComponentDefinition(const RuleComponentDefinition& definition,
                                  const RuleNodeBlockPickerTarget& target);
    /// Appends `instance` (no index) or gives the instance at the index its key and configuration.
    void applyInstance(const RuleComponentInstance& instance, const RuleNodeBlockPickerTarget& target,
                       const QString& title);
    void track(AnalyticsEvent event, const TelemetryProperties& properties) const;

    QUuid m_ruleID;
    RuleNodeEditorDrawerBindings m_bindings;
    const RuleComponentCatalog& m_catalog;
    AnalyticsTracker* m_tracker;
    const Clock& m_clock;
    std::shared_ptr<const RuleNode> m_root;
    std::optional<QUuid> m_nodeID;
    std::optional<RuleNodeBlockPickerTarget> m_pickerTarget;
    std::optional<RuleComponentKey> m_triggerPickerSelectedBlockKey;
    std::optional<RuleComponentKey> m_actionPickerSelectedBlockKey;
    int m_triggerPickerPresentationRequestID = 0;
    int m_actionPickerPresentationRequestID = 0;
};

} // namespace mivo
