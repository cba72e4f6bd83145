#pragma once

#include "engine/windows/system_window_focus_order.h"
#include "model/configurations/rule_hotkey.h"
#include "platform/cancellation_token.h"

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// The window switcher's panel as the window operations see it: one of this program's windows
/// that they must recognise and leave alone.
struct WindowSwitcherPanelWindow {
    quint64 id = 0;
    /// Its outer rectangle in desktop pixels.
    QRect frame;
};

/// How the switcher is worked: held like an application switcher while the trigger's modifiers
/// stay down (choosing on release), or persistent until the user confirms or cancels.
struct WindowSwitcherInteractionMode {
    enum class Kind { hold, persistent };
    Kind kind = Kind::persistent;
    /// For `hold`: the trigger's key, its shown text, its modifiers without Shift (never empty)
    /// and whether Shift makes the first step go backwards.
    quint16 triggerKeyCode = 0;
    QString triggerKeyDisplay = {};
    RuleHotkey::Modifiers holdModifiers = {};
    bool startsPrevious = false;

    /// "hold" or "persistent".
    QString text() const {
        return kind == Kind::hold ? QStringLiteral("hold") : QStringLiteral("persistent");
    }
    friend bool operator==(const WindowSwitcherInteractionMode&,
                           const WindowSwitcherInteractionMode&) = default;
};

/// "vertical" or "horizontal".
enum class WindowSwitcherPresentationLayout { vertical, horizontal };

/// How a showing of the switcher went.
struct WindowSwitcherPresentationContext {
    QString interactionMode;
    bool usedSearch = false;
    /// From the request to the panel showing, and from then to the answer.
    std::optional<qint64> panelPreparationDurationMilliseconds = {};
    std::optional<qint64> interactionDurationMilliseconds = {};
};

/// The user's answer: a chosen item, a cancellation, or no keyboard input for the panel.
struct WindowSwitcherPresentationResult {
    enum class Kind { selected, cancelled, inputUnavailable };
    Kind kind = Kind::cancelled;
    /// For `selected`.
    std::optional<WindowSwitcherItem> item = {};
    WindowSwitcherPresentationContext context = {};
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

    /// Shows `items` and answers once the user chooses or cancels, or at once when the panel
    /// cannot have the keyboard. The first highlight: the first item when persistent; the last
    /// when held with `startsPrevious`; else the second when `initiallySkipsFirstItem` and there
    /// are two or more. `requestedAt` (continuous clock) is when the action asked, for the
    /// preparation time. A fired `cancellation` withdraws the request (the panel closes when no
    /// other request waits) and answers `cancelled`; one choice answers every waiting request.
    /// Never throws.
    virtual QCoro::Task<WindowSwitcherPresentationResult>
    choose(QList<WindowSwitcherItem> items, WindowSwitcherInteractionMode mode,
           WindowSwitcherPresentationLayout layout, bool initiallySkipsFirstItem,
           std::chrono::nanoseconds requestedAt, CancellationToken cancellation) = 0;
};

} // namespace mivo
