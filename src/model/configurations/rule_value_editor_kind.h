#pragma once

#include "model/document/rule_value_type.h"
#include "model/schema/rule_value_schema.h"

#include <QString>

namespace mivo {

/// The kind of a value as editors and labels tell it apart: the value type, with strings split
/// into free text and texts chosen from options. Not stored.
enum class RuleValueEditorKind {
    application,
    array,
    boolean,
    date,
    dictionary,
    enumString,
    integer,
    number,
    string,
    stringList,
    time,
};

/// The editor kind of a schema with this value type; only whether the schema lists options
/// matters, not what they are.
RuleValueEditorKind ruleValueEditorKind(RuleValueType valueType, bool hasOptions);

/// The editor kind of a schema.
inline RuleValueEditorKind editorKind(const RuleValueSchema& schema) {
    return ruleValueEditorKind(schema.valueType, !schema.options.isEmpty());
}

/// The kind's title in the interface language ("Text" for `string`).
QString localizedTitle(RuleValueEditorKind kind);

} // namespace mivo
