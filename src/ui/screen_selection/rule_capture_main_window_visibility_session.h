#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

namespace mivo {

/// Takes the program's own windows out of the way while the user selects on the screen and
/// puts them back afterwards, with the window that was active active again. Only visible,
/// unminimised plain windows (the main window, the log window) are touched: tool windows,
/// dialogs and popups stay as they are. Each comes back with the frame it had, wherever the
/// window manager would place a window it maps again. Main thread.
class RuleCaptureMainWindowVisibilitySession final {
public:
    /// Hides the windows, in the order the application made them, and remembers the active one.
    static std::unique_ptr<RuleCaptureMainWindowVisibilitySession> begin();

    /// Shows the hidden windows again in the same order, each where it was and as large, and
    /// raises and activates the remembered one. A window destroyed meanwhile is skipped; a second call does
    /// nothing. Dropping the session without calling it leaves the windows hidden.
    void restore();

    /// The windows it hid, in order; a destroyed one reads as null.
    QList<QPointer<QWidget>> hiddenWindows() const;

private:
    struct HiddenWindow {
        QPointer<QWidget> widget;
        /// Without the frame, as the window had it when it was hidden.
        QRect geometry;
    };

    RuleCaptureMainWindowVisibilitySession() = default;

    QList<HiddenWindow> m_windows;
    QPointer<QWidget> m_activeWindow;
    bool m_hasRestored = false;
};

} // namespace mivo
