#pragma once

#include <QList>
#include <QtGlobal>

namespace mivo {

/// How the window manager treats a floating window of ours (a card, a toast). Main thread.
class WindowDesktops {
public:
    virtual ~WindowDesktops() = default;

    /// Marks the native window `window` (not mapped yet) as shown on every desktop and kept out
    /// of task bars and pagers, for the window manager to honour when it is mapped
    /// (_NET_WM_DESKTOP 0xFFFFFFFF: unlike the sticky state, every window manager honours it on a
    /// new window).
    virtual void prepareFloatingWindow(quint64 window) = 0;
};

} // namespace mivo
