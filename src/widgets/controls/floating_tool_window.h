#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace mivo {

/// Whether a floating window may take the keyboard focus: cards and toasts never do; a chooser
/// panel does when its keyboard grab is refused and it has to read keys as the active window.
enum class FloatingWindowFocus { never, accepted };

/// Makes `window` a floating window of ours (a run card, a toast, a chooser panel): frameless,
/// a tool window above the others, shown without activating anything, titled `title`, and kept
/// out of the focus unless `focus` accepts it. Call before the window is first shown.
void makeFloatingToolWindow(QWidget& window, const QString& title,
                            FloatingWindowFocus focus = FloatingWindowFocus::never);

/// Moves `background`'s window when it is dragged with the left button (the window manager
/// moves it). Presses on child widgets that take them (buttons) are not drags.
void moveWindowByDraggingBackground(QWidget& background);

/// Hides a floating window and deletes it with the next turn of the event loop: it may go from
/// inside one of its own buttons.
void closeFloatingWindow(QWidget* window);

struct FloatingWindowCloser {
    void operator()(QWidget* window) const { closeFloatingWindow(window); }
};
/// A presenter's hold on one of its floating windows; letting go closes the window.
template <typename Window> using FloatingWindowHandle = std::unique_ptr<Window, FloatingWindowCloser>;

/// Every floating window a presenter made, also those closed and waiting for their deferred
/// deletion, deleted when the keeper goes: their views hold timers of the presenter's clock, so
/// none may outlive the presenter. Declare it before the presenter's handles.
class FloatingWindowKeeper final {
public:
    FloatingWindowKeeper() = default;
    FloatingWindowKeeper(const FloatingWindowKeeper&) = delete;
    FloatingWindowKeeper& operator=(const FloatingWindowKeeper&) = delete;
    ~FloatingWindowKeeper();

    void keep(QWidget* window);

private:
    QList<QPointer<QWidget>> m_windows;
};

} // namespace mivo
