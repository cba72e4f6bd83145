#include "model/configurations/keyboard_input_options.h"

#include "model/schema/icu_support.h"
#include "platform/input_sources.h"

#include <algorithm>
#include <memory>
#include <unicode/coll.h>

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
    // One source is in order already; the collator (and the collation data it loads) waits for
    // a list to sort.
    if (result.size() < 2) {
        return result;
    }
    // As a file manager orders names: case ignored, digits by their value.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(detail::currentIcuLocale(), status));
    if (U_SUCCESS(status) && collator) {
        collator->setStrength(icu::Collator::SECONDARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        std::stable_sort(result.begin(), result.end(),
                         [&](const RuleInputSource& a, const RuleInputSource& b) {
                             UErrorCode compareStatus = U_ZERO_ERROR;
                             return collator->compare(detail::toIcu(a.title), detail::toIcu(b.title),
                                                      compareStatus) == UCOL_LESS;
                         });
    } else {
        std::stable_sort(result.begin(), result.end(),
                         [](const RuleInputSource& a, const RuleInputSource& b) {
                             return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
                         });
    }
    return result;
}

QList<RuleValueOption> RuleInputSource::options(const InputSources* sources) {
    QList<RuleValueOption> result;
    // A list still being gathered would offer some of the sources as if they were all.
    if (sources && !sources->hasListed()) {
        return result;
    }
    for (const RuleInputSource& source : availableInputSources(sources)) {
        result.append({source.id, source.title, std::nullopt, source.title});
    }
    return result;
}

} // namespace mivo
