#pragma once

#include <QPointer>
#include <QWidget>

namespace mivo {

class KeyboardGrab;

/// Holds the keyboard for a shown floating panel for as long as it lives: the window system's
/// grab (`KeyboardGrab`) keeps other programs from seeing keys, and the widget's own grab routes
/// Qt's key events to the panel. Destroying it lets both go, whichever way the panel went. When
/// the window system refuses, nothing is held: the panel has to take the focus to read keys.
/// Main thread.
class FloatingPanelKeyboardHold final {
public:
    /// `panel` must be shown.
    FloatingPanelKeyboardHold(KeyboardGrab& grab, QWidget& panel);
    ~FloatingPanelKeyboardHold();
    FloatingPanelKeyboardHold(const FloatingPanelKeyboardHold&) = delete;
    FloatingPanelKeyboardHold& operator=(const FloatingPanelKeyboardHold&) = delete;

    /// Whether the window system granted the grab.
    bool isGranted() const { return m_granted; }

private:
    KeyboardGrab& m_grab;
    QPointer<QWidget> m_panel;
    QPointer<QWindow> m_window;
    bool m_granted = false;
};

} // namespace mivo
