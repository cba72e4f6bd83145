#pragma once

#include "model/definitions/rule_component_kind.h"
#include "model/document/rule_value_type.h"
#include "model/schema/rule_value_schema.h"
#include "shared/rule_system_permission_requirement.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace mivo {

/// A variable that the system, a trigger or an action offers to later parts of a rule: a
/// common variable ("common.clipboard-text") or an output ("action.write-to-file.file").
/// English texts are localised under "variable." + key + ".title" and the like.
struct RuleVariableDefinition {
    QString key;
    QString title;
    QString description;
    /// The subject of a condition on the variable; empty means derived from the title.
    QString conditionSubject;
    std::optional<QString> conditionOperandTitle;
    /// The sentence template, with {placeholder} names, of a condition or summary.
    QString inlineSummary;
    RuleValueType valueType = RuleValueType::string;
    RuleValueSchema schema{RuleValueType::string};
    /// Whether the producer always supplies the value.
    bool isRequired = false;
    /// The group under which pickers list the variable.
    std::optional<QString> categoryTitle;
    QList<RuleSystemPermissionRequirement> requiredPermissions;
    RuleVariableUsage usage = RuleVariableUsage::reusableValue;

    QJsonObject toJson() const;
    /// Requires "key", "title", "inlineSummary", "valueType" and "isRequired". Throws
    /// RuleDecodingError.
    static RuleVariableDefinition fromJson(const QJsonValue& json);

    friend bool operator==(const RuleVariableDefinition&, const RuleVariableDefinition&) = default;
};

/// Permission lists as JSON arrays of raw values. The reader throws RuleDecodingError.
QJsonValue permissionsToJson(const QList<RuleSystemPermissionRequirement>& permissions);
QList<RuleSystemPermissionRequirement> permissionsFromJson(const QJsonValue& json);

} // namespace mivo
