#pragma once

#include "shared/localization.h"

namespace mivo {

/// What a text built from the string tables was built under: the stored language and the
/// tables' generation (`localizationGeneration`). Caches of such texts keep them under it
/// (`StampedCache`).
struct LocalizationStamp {
    AppLanguage language = AppLanguage::English;
    quint64 generation = 0;
    bool operator==(const LocalizationStamp&) const = default;
};

/// The stamp of texts built now. Thread-safe.
LocalizationStamp localizationStamp();

} // namespace mivo
