#pragma once

#include "platform/clock.h"
#include "widgets/controls/instant_tooltip_bubble.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

class QWidget;

namespace mivo {

class FloatingOverlayPanelSurface;

enum class InstantTooltipPlacement {
    /// Centred above the anchor, else below it.
    Top,
    /// Centred below the pointer, else above it.
    CursorBottom,
};

struct InstantTooltipPlacementResult {
    InstantTooltipResolvedPlacement placement;
    /// The window's top-left corner on the screen.
    QPointF origin;
    bool operator==(const InstantTooltipPlacementResult&) const = default;
};

/// Where the tooltip window goes (screen coordinates, y down): the bubble 6 points from the
/// anchor or pointer, the window kept 8 points inside `workArea` (its top edge wins when the
/// window is taller than the work area).
InstantTooltipPlacementResult resolveInstantTooltipPlacement(InstantTooltipPlacement placement, QRectF anchor,
                                                             QPointF pointer,
                                                             const InstantTooltipLayout& layout,
                                                             QRectF workArea);

/// What a tooltip shows and when.
struct InstantTooltipConfiguration {
    InstantTooltipContent content;
    InstantTooltipPlacement placement = InstantTooltipPlacement::Top;
    bool isEnabled = true;
    /// Where the pointer opens the tooltip, in the anchor's coordinates; none is the whole anchor.
    /// A tooltip placed at the anchor stands by the frames' bounds.
    std::optional<QList<QRectF>> activationFrames;
    /// Called each time the tooltip goes from hidden to shown.
    std::function<void()> onPresented;
};

/// The anchor's behaviour, apart from any window: opens at once when the pointer moves onto the
/// anchor, stays while the pointer is on the anchor or the bubble (or the primary button is
/// held), closes 0.18 s after it left both, checks every 0.05 s while shown. One tooltip at a
/// time in the process. Main thread only; time from the Clock.
class InstantTooltipController final {
public:
    /// What the widget side answers and does. Rectangles are on the screen; a missing one means
    /// the anchor has no window or screen, or the bubble is not shown.
    struct Host {
        std::function<QPointF()> pointer;
        std::function<bool()> primaryButtonDown;
        std::function<std::optional<QRectF>()> anchorRect;
        /// False while the anchor or an ancestor is hidden.
        std::function<bool()> anchorVisible;
        std::function<std::optional<QRectF>()> workArea;
        std::function<std::optional<QRectF>()> bubbleRect;
        std::function<InstantTooltipLayout(const InstantTooltipContent&)> measure;
        std::function<void(const InstantTooltipContent&, const InstantTooltipLayout&,
                           InstantTooltipResolvedPlacement, QPointF origin)>
            present;
        std::function<void()> dismiss;
        std::function<void(bool takesMouse)> setBubbleTakesMouse;
    };

    InstantTooltipController(Clock& clock, Host host);
    ~InstantTooltipController();
    InstantTooltipController(const InstantTooltipController&) = delete;
    InstantTooltipController& operator=(const InstantTooltipController&) = delete;

    /// Applies a configuration; `presentationEnabled` is the subtree's switch.
    void configure(InstantTooltipConfiguration configuration, bool presentationEnabled);
    /// The anchor joined a window (or was shown): the pointer must move before anything opens.
    void attachedToWindow();
    void detachedFromWindow();
    void pointerEntered();
    void pointerMoved();
    void pointerExited();
    void revalidateVisibility();

    bool isTooltipVisible() const { return m_visible; }
    bool isClosePending() const { return m_scheduledClose.isActive(); }
    static InstantTooltipController* activeAnchor();

    void hideTooltip();

private:
    void notePointerMovement();
    bool pointerIsInActivationArea() const;
    bool pointerIsInsideAnchor() const;
    bool pointerIsInsideBubble() const;
    void showTooltip();
    void refreshTooltip();
    bool layOutAndPresent();
    void scheduleClose();
    void closeIfPointerLeft();
    void startVisibilityValidation();
    void updateMouseInteraction();

    Clock& m_clock;
    Host m_host;
    InstantTooltipConfiguration m_configuration;
    bool m_enabled = true;
    bool m_visible = false;
    bool m_presentedOnce = false;
    QPointF m_pointerWhenActivated;
    bool m_pointerMovedSinceActivation = false;
    ClockTimer m_scheduledClose;
    ClockTimer m_validationTimer;
    ClockTimer m_deferredValidation;
};

/// Gives `host` an instant tooltip: a frameless tool window of its own that stays on top, shows
/// without taking the focus, and whose text can be selected and copied. Owned by `host`; the
/// host gets mouse tracking. Reads the tooltip switch of the subtree (`setPresentationEnabled`).
class InstantTooltipAnchor final : public QObject {
    Q_OBJECT
public:
    InstantTooltipAnchor(QWidget& host, Clock& clock, InstantTooltipConfiguration configuration);
    ~InstantTooltipAnchor() override;

    void setConfiguration(InstantTooltipConfiguration configuration);
    const InstantTooltipController& controller() const { return m_controller; }
    /// The tooltip's window while it is shown (made at each showing, deleted once hidden), else
    /// null.
    QWidget* tooltipWindow() const;
    InstantTooltipTextView* textView() const { return m_textView; }

    /// Switches the instant tooltips below `subtree` off or on; open ones close at their
    /// anchor's next update.
    static void setPresentationEnabled(QWidget& subtree, bool enabled);
    static bool presentationEnabled(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InstantTooltipController::Host makeHost();
    void present(const InstantTooltipContent& content, const InstantTooltipLayout& layout, QPointF origin);
    void ensureWindow();

    QWidget& m_host;
    InstantTooltipConfiguration m_configuration;
    /// The subtree's switch as last read.
    bool m_presentationEnabled = true;
    QPointer<FloatingOverlayPanelSurface> m_window;
    QPointer<QWidget> m_bubble;
    QPointer<InstantTooltipTextView> m_textView;
    InstantTooltipController m_controller;
};

} // namespace mivo
