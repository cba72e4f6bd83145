#pragma once

#include "platform/async_event.h"
#include "platform/cancellation_token.h"
#include "ui/screen_selection/screen_selection_overlay.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

class KeyboardGrab;
class RuleCaptureMainWindowVisibilitySession;
class ScreenCapture;
class WindowKeyboardHold;
class Screens;

/// What the selection overlays work with; all must outlive them.
struct ScreenSelectionServices {
    Screens& screens;
    /// Takes the still pictures of the screens.
    ScreenCapture& capture;
    KeyboardGrab& keyboard;
};

/// What the user chose on one screen.
struct ScreenSelectionOutcome {
    /// The screen's id.
    QString screenIdentifier;
    /// The screen's frame at the time, in desktop pixels.
    QRect screenFrame;
    /// The dragged rectangle (region mode), in points from the screen's top-left corner.
    QRect region;
    /// The clicked position (point mode), in points from the screen's top-left corner.
    QPointF point;
};

/// One running selection on every screen: the program's windows hidden, optionally a still
/// picture of each screen, one overlay per screen with the keyboard held by the first, and the
/// way back. `end` undoes all of it and is safe to call at any point and more than once. Main
/// thread.
class ScreenSelectionSession final : public QObject {
    Q_OBJECT
public:
    ScreenSelectionSession(ScreenSelectionServices services, ScreenSelectionOverlay::Mode mode,
                           ScreenSelectionOverlay::Texts texts);
    ~ScreenSelectionSession() override;

    /// Hides the program's windows and waits until the display server has taken them off the
    /// screen; then, with `freeze`, takes one picture of each screen, all at once. A screen whose
    /// capture fails has no picture.
    QCoro::Task<void> prepare(bool freeze);
    /// Shows the overlays, one per screen of a known id in the server's order; the first one
    /// takes the focus and the keyboard. `seeThrough`: overlays without a picture let the live
    /// screen show (a compositor runs).
    void present(bool seeThrough);
    /// Completes with the user's choice once there is one. Throws CancellationError when the
    /// selection was cancelled (Esc, the close button, `cancel`) or `token` fired; the session
    /// has ended by the time it returns or throws.
    QCoro::Task<ScreenSelectionOutcome> result(CancellationToken token);

    /// Ends the selection as cancelled.
    void cancel();
    /// Ends it with `outcome`.
    void finish(ScreenSelectionOutcome outcome);
    /// Closes the overlays, gives the keyboard back and shows the program's windows again.
    void end();

    bool hasEnded() const { return m_state == State::ended; }
    /// The picture of a screen, null when there is none.
    QImage picture(const QString& screenIdentifier) const { return m_pictures.value(screenIdentifier); }
    /// The overlays shown, in the order of the screens.
    QList<ScreenSelectionOverlay*> overlays() const;
    /// Whether the window system granted the keyboard to the first overlay.
    bool holdsKeyboard() const;

private:
    enum class State { preparing, selecting, ended };

    ScreenSelectionServices m_services;
    ScreenSelectionOverlay::Mode m_mode;
    ScreenSelectionOverlay::Texts m_texts;
    State m_state = State::preparing;
    std::unique_ptr<RuleCaptureMainWindowVisibilitySession> m_visibility;
    QHash<QString, QImage> m_pictures;
    QList<QPointer<ScreenSelectionOverlay>> m_overlays;
    std::unique_ptr<WindowKeyboardHold> m_keyboard;
    std::optional<ScreenSelectionOutcome> m_outcome;
    AsyncEvent m_done;
};

} // namespace mivo
