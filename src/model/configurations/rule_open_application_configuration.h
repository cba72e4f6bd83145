#pragma once

#include "model/configurations/rule_raw_values.h"
#include "model/document/rule_application_reference.h"
#include "model/document/rule_component_value.h"
#include "model/variables/rule_variable_reference.h"

#include <optional>

namespace mivo {

enum class RuleOpenApplicationSource { defaultApplication, selectedApplication, variable };

template <> struct RuleRawValues<RuleOpenApplicationSource> {
    static constexpr std::pair<RuleOpenApplicationSource, const char*> cases[] = {
        {RuleOpenApplicationSource::defaultApplication, "default"},
        {RuleOpenApplicationSource::selectedApplication, "selected"},
        {RuleOpenApplicationSource::variable, "variable"},
    };
};

/// The application that opens an item: the system's default, one the user picked, or a
/// variable.
///
/// Stored as {"source", "application"?, reference keys?}. The source text is compared
/// untrimmed; an unknown or missing one reads as `defaultApplication` with `hasValidSource`
/// false, and the next save writes "default".
struct RuleOpenApplicationConfiguration {
    RuleOpenApplicationSource source = RuleOpenApplicationSource::defaultApplication;
    std::optional<RuleApplicationReference> application;
    /// Read and written whatever the source.
    std::optional<RuleVariableReference> variable;
    bool hasValidSource = true;

    /// Pass the null value for a parameter without a value: that reads as the default record
    /// (with a valid source). Never fails.
    static RuleOpenApplicationConfiguration fromComponentValue(const RuleComponentValue& value);
    RuleComponentValue componentValue() const;
    /// A valid source and: nothing more for the default application; a specified application;
    /// or a reference.
    bool isConfigured() const;

    /// {"source": "default"}: the catalogue's default for "openWith".
    static const RuleComponentValue& defaultComponentValue();

    friend bool operator==(const RuleOpenApplicationConfiguration&,
                           const RuleOpenApplicationConfiguration&) = default;
};

} // namespace mivo
