#pragma once

#include "model/document/rule_component_key.h"
#include "model/document/rule_enumerations.h"
#include "model/schema/rule_value_schema.h"
#include "shared/analytics_event.h"
#include "shared/telemetry_value.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace mivo {

class AnalyticsTracker;

/// What every usage event about editing one component instance carries: the rule, node and
/// instance and, while one parameter is edited, that parameter and its kind of control. The node
/// editor makes one per instance and puts it into the environment; controls below send through
/// it, and send nothing where no context is set.
struct ComponentEditorAnalyticsContext {
    QUuid ruleID;
    QUuid nodeID;
    RuleNodeKind editorKind = RuleNodeKind::action;
    QUuid componentInstanceID;
    RuleComponentKey componentKey;
    std::optional<QString> componentTitle;
    int componentCount = 0;
    /// Set only in the context of one parameter.
    std::optional<QString> parameterID;
    std::optional<QString> controlType;
    /// Where the events go; a context without a tracker sends nothing.
    AnalyticsTracker* tracker = nullptr;

    /// The six fixed properties, the optional ones that are set, then `extra`, whose values win
    /// on equal names.
    TelemetryProperties eventProperties(const TelemetryProperties& extra = {}) const;
    /// "Component Editor - Change Parameter" then "Rule - Component Updated", both with
    /// "control_type" = `controlType` and "change_type" = `changeType` added.
    void trackParameterChange(const QString& controlType, const QString& changeType) const;
    /// One event with `eventProperties(extra)`.
    void track(AnalyticsEvent event, const TelemetryProperties& extra = {}) const;
    /// The copy a view hands to the control of one parameter.
    ComponentEditorAnalyticsContext forParameter(const QString& parameterID, RuleValueDisplay display) const;

    bool operator==(const ComponentEditorAnalyticsContext&) const = default;
};

/// The properties of the component picker's events.
struct PickerAnalyticsContext {
    QUuid ruleID;
    QUuid nodeID;
    RuleNodeKind pickerKind = RuleNodeKind::action;
    /// "add" or "change".
    QString selectionMode;
    std::optional<RuleComponentKey> currentComponentKey;
    std::optional<QString> currentComponentTitle;
    std::optional<QString> targetComponentKey;
    std::optional<QString> targetComponentTitle;
    AnalyticsTracker* tracker = nullptr;

    TelemetryProperties eventProperties(const TelemetryProperties& extra = {}) const;
    void track(AnalyticsEvent event, const TelemetryProperties& extra = {}) const;

    bool operator==(const PickerAnalyticsContext&) const = default;
};

/// The control type a display is reported as ("menu", "text", …); one for every display.
QString analyticsControlType(RuleValueDisplay display);

/// Environment key of the optional component editor context; none by default.
struct ComponentEditorAnalyticsContextKey {
    using Value = std::optional<ComponentEditorAnalyticsContext>;
    static Value defaultValue() { return std::nullopt; }
};

/// Environment key of the optional component picker context; none by default.
struct PickerAnalyticsContextKey {
    using Value = std::optional<PickerAnalyticsContext>;
    static Value defaultValue() { return std::nullopt; }
};

} // namespace mivo
