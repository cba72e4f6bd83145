#pragma once

#include "model/document/rule_component_value.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/schema/rule_value_schema.h"
#include "ui/value_editing/rule_component_value_projections.h"

#include <QString>
#include <optional>

namespace mivo {

/// The generic inline editor of one value: which control its schema asks for, and the value
/// it edits. Draws nothing itself; the control factory turns its content into a widget.
struct RuleComponentValueEditor {
    RuleValueSchema schema;
    RuleValueBinding value;
    /// The parameter's title as the caller wants it shown (placeholder or label).
    std::optional<QString> title = std::nullopt;
    std::optional<double> width = std::nullopt;
    bool isInline = true;
    RuleVariableScope variableScope = {};
    /// What a number field stores when its text is emptied.
    std::optional<RuleComponentValue> emptyFallbackValue = std::nullopt;
};

/// The control of a value editor.
struct RuleValueEditorContent {
    enum class Kind {
        nothing,
        application,
        booleanMenu,
        boolean,
        date,
        dictionary,
        enumString,
        integer,
        number,
        string,
        stringList,
        time,
        textComposition,
        keyboardInput,
    };
    Kind kind = Kind::nothing;
    /// The label, placeholder or title handed to the control; absent only for a time field
    /// without a title and for the controls that take none.
    std::optional<QString> title;

    friend bool operator==(const RuleValueEditorContent&, const RuleValueEditorContent&) = default;
};

/// The control a schema asks for: by editor kind, with the display deciding only among arrays
/// (compositions, keyboard sequences, else nothing) and Booleans (a menu or a toggle). Titles
/// fall back to "Choose option", "Whole Number", "Number" and the "value.date", "value.text" and
/// "value.string-list-placeholder" texts.
RuleValueEditorContent valueEditorContent(const RuleValueSchema& schema, const std::optional<QString>& title);

} // namespace mivo
