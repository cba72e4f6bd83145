#pragma once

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
};

} // namespace mivo
