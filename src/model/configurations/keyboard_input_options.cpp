#include "model/configurations/keyboard_input_options.h"

#include "platform/input_sources.h"

#include <QCollator>
#include <algorithm>

namespace mivo {

QList<RuleInputSource> RuleInputSource::availableInputSources(const InputSources* sources) {
    if (!sources) {
        return {};
    }
    QList<RuleInputSource> result;
    for (const InputSourceDescription& source : sources->selectableInputSources()) {
        if (!source.id.isEmpty() && !source.name.isEmpty()) {
            result.append({source.id, source.name});
        }
    }
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&](const RuleInputSource& a, const RuleInputSource& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    return result;
}

QList<RuleValueOption> RuleInputSource::options(const InputSources* sources) {
    QList<RuleValueOption> result;
    for (const RuleInputSource& source : availableInputSources(sources)) {
        result.append({source.id, source.title, std::nullopt, source.title});
    }
    return result;
}

} // namespace mivo
