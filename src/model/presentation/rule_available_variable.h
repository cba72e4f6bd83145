#pragma once

#include "model/definitions/rule_variable_definition.h"
#include "model/variables/rule_variable_reference.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace mivo {

/// One variable as the editor, the validators and the runtime offer it at a place in a rule:
/// its reference, its texts in the user's language, its schema, what produces it, and the flags
/// of its definition. Lists identify it by `reference`; equality compares every field.
struct RuleAvailableVariable {
    RuleVariableReference reference;
    QString title;
    QString conditionSubject;
    std::optional<QString> conditionOperandTitle;
    QString inlineSummary;
    QString description;
    RuleValueSchema schema{RuleValueType::string};
    /// "Common" for a common variable in every language, else the producing component's title.
    QString producerTitle;
    std::optional<QString> categoryTitle;
    bool isRequired = false;
    QList<RuleSystemPermissionRequirement> requiredPermissions;
    RuleVariableUsage usage = RuleVariableUsage::reusableValue;

    /// The producer of a trigger or action output.
    struct Producer {
        QUuid nodeID;
        QUuid instanceID;
        QString title;
    };

    /// The variable of a definition for a source. Texts are looked up under the current key,
    /// then under the definition's own key (when it is retired), then the definition's English;
    /// `producer` is needed for trigger and action sources and ignored for `common`.
    static RuleAvailableVariable fromDefinition(const RuleVariableDefinition& definition,
                                                RuleVariableReference::Source source,
                                                const std::optional<Producer>& producer = std::nullopt);

    friend bool operator==(const RuleAvailableVariable&, const RuleAvailableVariable&) = default;
};

/// The localised condition subject of a definition: "variable." + key + ".subject", whose English
/// is the definition's subject when not empty, else derived from its trimmed title.
QString localizedConditionSubject(const RuleVariableDefinition& definition);

/// The titles of `variables` as one list shows them, in order: a title that several of them
/// share is followed by the kind of value each holds, so that the text and the number of one
/// input read "User Input (Text)" and "User Input (Number)" ("variable.typed-title").
QStringList distinctVariableTitles(const QList<RuleAvailableVariable>& variables);

/// Every common variable of the catalogue as an available variable, in the catalogue's order.
QList<RuleAvailableVariable> commonAvailableVariables();

} // namespace mivo
