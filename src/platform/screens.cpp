#include "platform/screens.h"

#include <algorithm>

namespace mivo {

void settlePrimaryScreen(QList<ScreenInfo>& screens) {
    auto primary =
        std::find_if(screens.begin(), screens.end(), [](const ScreenInfo& s) { return s.primary; });
    if (primary == screens.end()) {
        primary = screens.begin();
    }
    for (auto it = screens.begin(); it != screens.end(); ++it) {
        it->primary = it == primary;
    }
}

} // namespace mivo
