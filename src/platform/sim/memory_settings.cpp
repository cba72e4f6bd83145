#include "platform/sim/memory_settings.h"

namespace mivo {

std::optional<QVariant> MemorySettings::value(const QString& key) const {
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace mivo
