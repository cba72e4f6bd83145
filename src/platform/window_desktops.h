#pragma once

#include <QList>
#include <QtGlobal>

namespace mivo {

/// Which desktops a window of ours appears on. Main thread.
class WindowDesktops {
public:
    virtual ~WindowDesktops() = default;

    /// Marks the native window `window` (not mapped yet) as shown on every desktop, so that the
    /// window manager places it there when it is mapped (_NET_WM_DESKTOP 0xFFFFFFFF: unlike the
    /// sticky state, every window manager honours it on a new window).
    virtual void showOnAllDesktops(quint64 window) = 0;
};

} // namespace mivo
