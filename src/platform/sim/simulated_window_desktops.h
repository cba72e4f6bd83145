#pragma once

#include "platform/window_desktops.h"

#include <QList>

namespace mivo {

/// Records the windows it was asked to prepare.
class SimulatedWindowDesktops final : public WindowDesktops {
public:
    void prepareFloatingWindow(quint64 window) override { m_windows.append(window); }
    const QList<quint64>& preparedWindows() const { return m_windows; }

private:
    QList<quint64> m_windows;
};

} // namespace mivo
