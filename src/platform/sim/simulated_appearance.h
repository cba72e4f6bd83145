#pragma once

#include "platform/appearance.h"

#include <atomic>

namespace mivo {

/// An appearance a test switches between light and dark. Starts light.
class SimulatedAppearance final : public Appearance {
    Q_OBJECT
public:
    using Appearance::Appearance;

    bool usesDarkAppearance() const override { return m_dark.load(); }

    void setDark(bool dark) {
        if (m_dark.exchange(dark) != dark) {
            emit darkAppearanceChanged(dark);
        }
    }

private:
    std::atomic<bool> m_dark{false};
};

} // namespace mivo
