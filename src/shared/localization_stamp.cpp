#include "shared/localization_stamp.h"

namespace mivo {

LocalizationStamp localizationStamp() { return {storedAppLanguage(), localizationGeneration()}; }

} // namespace mivo
