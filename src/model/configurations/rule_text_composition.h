#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_component_value.h"
#include "model/schema/rule_value_schema.h"
#include "model/variables/rule_variable_reference.h"

#include <optional>
#include <vector>

namespace mivo {

enum class RuleTextFragmentSource { customText, variable };

template <> struct RuleRawValues<RuleTextFragmentSource> {
    static constexpr std::pair<RuleTextFragmentSource, const char*> cases[] = {
        {RuleTextFragmentSource::customText, "custom-text"},
        {RuleTextFragmentSource::variable, "variable"},
    };
};

/// One piece of a composed text: a fixed text the user typed, or a variable whose value is
/// put in when the action runs.
///
/// Stored as {"source": "custom-text", "text": ...} or {"source": "variable", reference keys};
/// only the field the source uses is written.
struct RuleTextFragment {
    RuleTextFragmentSource source = RuleTextFragmentSource::customText;
    QString customText;
    /// Read whatever the source, so switching the source back in an editor keeps it until saved.
    std::optional<RuleVariableReference> variable;

    /// Anything but a dictionary gives the default fragment (empty custom text). Never fails.
    static RuleTextFragment fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// A custom text that is not empty (blanks count), or a complete variable reference whose
    /// producer ids fit its source.
    bool isConfigured() const;

    /// {"source": "custom-text", "text": ""}: what editors add as a new fragment.
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleTextFragment&, const RuleTextFragment&) = default;
};

/// The value of most text parameters of actions: fragments in text order, stored as an array.
struct RuleTextComposition {
    std::vector<RuleTextFragment> fragments;

    /// An array gives one fragment per element (a non-dictionary element a default fragment);
    /// anything else gives no fragments. Never fails.
    static RuleTextComposition fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// The references of the variable fragments, in fragment order.
    std::vector<RuleVariableReference> variableReferences() const;

    /// One empty custom-text fragment: the catalogue's default for text parameters.
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleTextComposition&, const RuleTextComposition&) = default;
};

/// Whether a composition parameter counts as configured: a required one needs a fragment, a
/// single-valued one at most one, and every fragment must be configured.
bool textFragmentsAreConfigured(RuleValueCardinality cardinality, bool isRequired,
                                const std::vector<RuleTextFragment>& fragments);

/// The text a variable's value gives when put into a text, `schema` being the variable's;
/// none for arrays, dictionaries and null. Whole numbers in the 64-bit range read without a
/// point ("3"), other numbers in the shortest form that reads back ("2.5", "1e-05", "1e+20");
/// string lists join with line feeds; dates and times in the local time zone, dates with the
/// time of day when the schema shows a date-and-time picker.
std::optional<QString> textValue(const RuleComponentValue& value, const RuleValueSchema& schema);

/// The number rule of `textValue` on its own.
QString numberText(double number);

} // namespace mivo
