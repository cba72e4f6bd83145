#pragma once

#include <QString>

class QWidget;

namespace mivo {

/// Makes `window` a floating window of ours (a run card, a toast): frameless, a tool window
/// above the others, kept out of the focus and shown without activating anything, titled
/// `title`. Call before the window is first shown.
void makeFloatingToolWindow(QWidget& window, const QString& title);

/// Moves `background`'s window when it is dragged with the left button (the window manager
/// moves it). Presses on child widgets that take them (buttons) are not drags.
void moveWindowByDraggingBackground(QWidget& background);

} // namespace mivo
