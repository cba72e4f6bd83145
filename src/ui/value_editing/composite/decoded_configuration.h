#pragma once

#include "model/configurations/rule_raw_values.h"
#include "ui/value_editing/rule_component_value_projections.h"

namespace mivo {

/// The typed configuration a stored value holds: decoded on every read, encoded whole on every
/// write, so the editors keep no copy of the value.
template <typename Configuration>
ValueBinding<Configuration> decodedConfiguration(const RuleValueBinding& value) {
    return {[value] { return Configuration::fromComponentValue(value.get()); },
            [value](const Configuration& configuration) {
                value.set(configuration.componentValue());
            }};
}

/// One member of a decoded configuration: reads it; a write reads the configuration afresh,
/// lets `change` set the member (and whatever goes with it) and writes the whole back.
template <typename Member, typename Configuration, typename Read, typename Change>
ValueBinding<Member> configurationMember(const ValueBinding<Configuration>& configuration, Read read,
                                         Change change) {
    return projected<Member>(configuration, read, [change](Configuration current, const Member& next) {
        change(current, next);
        return current;
    });
}

/// An option member of a decoded configuration as its stored text. Writing the text of a case of
/// `E` lets `change` set it and writes the whole back; any other text writes nothing, and
/// neither does the current case unless `rewritesCurrentCase`.
template <typename E, typename Configuration, typename Read, typename Change>
ValueBinding<QString> configurationOption(const ValueBinding<Configuration>& configuration, Read read,
                                          Change change, bool rewritesCurrentCase = true) {
    return {[configuration, read] { return rawValue<E>(read(configuration.get())); },
            [configuration, read, change, rewritesCurrentCase](const QString& id) {
                const std::optional<E> chosen = fromRawValue<E>(id);
                if (!chosen) {
                    return;
                }
                Configuration current = configuration.get();
                if (!rewritesCurrentCase && read(current) == *chosen) {
                    return;
                }
                change(current, *chosen);
                configuration.set(current);
            }};
}

} // namespace mivo
