#pragma once

#include "model/configurations/rule_script_source_configuration.h"
#include "model/configurations/rule_text_composition.h"
#include "model/document/rule_component_value.h"

#include <QStringList>

namespace mivo::test {

/// The "script" value of a typed script.
inline RuleComponentValue textScript(const QString& text) {
    return RuleScriptSourceConfiguration{RuleScriptSourceMode::text, text, {}, true}.componentValue();
}

/// The "script" value of a script file.
inline RuleComponentValue fileScript(const QString& path) {
    return RuleScriptSourceConfiguration{RuleScriptSourceMode::file, {}, path, true}.componentValue();
}

/// An "inputs" value of typed texts, one fragment each.
inline RuleComponentValue typedInputs(const QStringList& texts) {
    RuleTextComposition composition;
    for (const QString& text : texts) {
        composition.fragments.push_back({RuleTextFragmentSource::customText, text, std::nullopt});
    }
    return composition.componentValue();
}

} // namespace mivo::test
