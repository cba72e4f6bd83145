#pragma once

#include "model/schema/rule_value_schema.h"

#include <QList>
#include <QString>

namespace mivo {

class InputSources;

/// A keyboard layout or input method the user can switch to.
struct RuleInputSource {
    /// The identifier the input-method parameter stores.
    QString id;
    /// The source's name in the user's language.
    QString title;

    /// The desktop's selectable sources, sorted by title as a file manager sorts names (case
    /// ignored, digits by value); equal titles keep the desktop's order. A null service gives
    /// none. Asks the service afresh at every call.
    static QList<RuleInputSource> availableInputSources(const InputSources* sources);
    /// One menu option per available source: key the identifier, title and sentence title
    /// its name. None while the service has not listed them all yet.
    static QList<RuleValueOption> options(const InputSources* sources);

    friend bool operator==(const RuleInputSource&, const RuleInputSource&) = default;
};

} // namespace mivo
