#pragma once

#include "model/definitions/rule_component_kind.h"
#include "model/definitions/rule_parameter_definition.h"
#include "model/document/rule_component_instance.h"
#include "model/document/rule_component_key.h"
#include "shared/rule_system_permission_requirement.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <unordered_map>

namespace mivo {

/// The catalogue's description of one trigger, condition or action: where the picker lists
/// it, its English texts, its parameters, the configuration a new instance starts from, the
/// system permissions it needs and whether it is still offered. A plain value.
///
/// English texts are localised under "component." + key + ".title", ".description" and
/// ".summary".
struct RuleComponentDefinition {
    RuleComponentKey key;
    RuleComponentKind kind = RuleComponentKind::trigger;
    RuleComponentCategory category;
    /// A sub-group of the category (the integrations of one application).
    std::optional<QString> pickerGroup;
    std::optional<QString> pickerGroupBundleIdentifier;
    std::optional<qint64> pickerGroupSortOrder;
    QString title;
    QString description;
    /// The sentence of a configured instance, with a {parameterId} placeholder per parameter.
    std::optional<QString> inlineSummary;
    /// Further words the picker's search finds the component under; not localised.
    QStringList keywords;
    /// In display order.
    QList<RuleParameterDefinition> parameters;
    RuleComponentConfiguration defaultConfiguration;
    QList<RuleSystemPermissionRequirement> requiredPermissions;
    RuleComponentAvailability availability = RuleComponentAvailability::available;
    /// Why this platform cannot offer an unsupported component, in one sentence ("Mission Control
    /// needs GNOME Shell or KDE Plasma."), where the catalogue knows; never stored.
    std::optional<QString> unsupportedReason;
    /// The place within the category; components without one are listed last.
    std::optional<qint64> sortOrder;

    /// The parameter with that id, or nullptr.
    const RuleParameterDefinition* parameter(const QString& id) const;

    QJsonObject toJson() const;
    /// Requires "key" (a retired key is mapped to its current one), "kind", "category",
    /// "title" and "description". Throws RuleDecodingError.
    static RuleComponentDefinition fromJson(const QJsonValue& json);

    friend bool operator==(const RuleComponentDefinition&, const RuleComponentDefinition&) = default;
};

using RuleComponentDefinitionsByKey = std::unordered_map<RuleComponentKey, RuleComponentDefinition>;

} // namespace mivo
