#pragma once

#include "model/document/rule_component_value.h"
#include "model/presentation/value_renderers.h"
#include "model/schema/rule_value_schema.h"

#include <QString>
#include <optional>

namespace mivo {

/// A `numberCondition` parameter read against its schema: the field whose options are the
/// comparison operators, the field that holds the number, and what is stored in them.
struct RuleNumberConditionConfiguration {
    RuleValueField operatorField;
    RuleValueField valueField;
    QString operatorKey;
    /// The operator that needs no number ("changes" for the battery level).
    std::optional<QString> defaultOperatorKey;
    RuleComponentValue conditionValue;

    /// None when the schema has no field with options or no second field.
    static std::optional<RuleNumberConditionConfiguration> make(const RuleValueSchema& schema,
                                                                const RuleComponentValue& value);
    /// The chosen operator's sentence title, or the operator field's title when no option has
    /// the stored key.
    QString fieldSentenceTitle() const;
};

/// The operator as a tag (configured once it differs from the default), then the number and
/// the unit symbol unless the operator needs no number.
RuleRenderedParameter numberConditionDescription(const RuleValueSchema& schema,
                                                 const RuleComponentValue& value);

} // namespace mivo
