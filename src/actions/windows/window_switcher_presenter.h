#pragma once

#include "engine/windows/system_window_focus_order.h"

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <optional>

namespace mivo {

/// The window switcher's panel as the window operations see it: one of this program's windows
/// that they must recognise and leave alone.
struct WindowSwitcherPanelWindow {
    quint64 id = 0;
    /// Its outer rectangle in desktop pixels.
    QRect frame;
};

/// The window switcher's presenter. Main thread.
class WindowSwitcherPresenter {
public:
    virtual ~WindowSwitcherPresenter() = default;
    /// The panel's window while the switcher has one; none before it was first made.
    virtual std::optional<WindowSwitcherPanelWindow> panelWindow() const = 0;

    /// Loads the application icons of `items` into the switcher's icon cache ahead of use.
    virtual void preloadApplicationIcons(const QList<WindowSwitcherItem>& items) = 0;
    /// Makes the panel now, so that its first showing is quick; once is enough.
    virtual void makePanel() = 0;
};

} // namespace mivo
