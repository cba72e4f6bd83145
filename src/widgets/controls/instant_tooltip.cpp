#include "widgets/controls/instant_tooltip.h"

#include "widgets/controls/glass_surface.h"
#include "widgets/theme/app_theme_root.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>

namespace mivo {

using namespace std::chrono_literals;

namespace {

constexpr qreal gap = 6;
constexpr qreal edgeDistance = 8;
constexpr auto closeDelay = 180ms;
constexpr auto validationInterval = 50ms;
constexpr const char* presentationProperty = "mivoInstantTooltipsEnabled";

InstantTooltipController* activeController = nullptr;

} // namespace

InstantTooltipPlacementResult resolveInstantTooltipPlacement(InstantTooltipPlacement placement, QRectF anchor,
                                                             QPointF pointer,
                                                             const InstantTooltipLayout& layout,
                                                             QRectF workArea) {
    const qreal margin = InstantTooltipLayout::margin;
    const qreal windowWidth = layout.windowSize.width();
    const qreal windowHeight = layout.windowSize.height();
    const qreal bubbleHeight = layout.bubbleSize.height();
    InstantTooltipResolvedPlacement resolved;
    qreal x = 0;
    qreal y = 0;
    if (placement == InstantTooltipPlacement::CursorBottom) {
        x = pointer.x() - windowWidth / 2;
        y = pointer.y() + gap - margin;
        resolved = InstantTooltipResolvedPlacement::BelowAnchor;
        if (y + windowHeight > workArea.bottom() - edgeDistance) {
            y = pointer.y() - gap - bubbleHeight - margin;
            resolved = InstantTooltipResolvedPlacement::AboveAnchor;
        }
    } else {
        x = anchor.center().x() - windowWidth / 2;
        if (anchor.top() - gap - windowHeight >= workArea.top() + edgeDistance) {
            y = anchor.top() - gap - bubbleHeight - margin;
            resolved = InstantTooltipResolvedPlacement::AboveAnchor;
        } else {
            y = anchor.bottom() + gap - margin;
            resolved = InstantTooltipResolvedPlacement::BelowAnchor;
        }
    }
    // The second clamp of each pair wins when the window is larger than the work area.
    x = std::max(x, workArea.left() + edgeDistance);
    x = std::min(x, workArea.right() - windowWidth - edgeDistance);
    y = std::min(y, workArea.bottom() - windowHeight - edgeDistance);
    y = std::max(y, workArea.top() + edgeDistance);
    return {resolved, QPointF(x, y)};
}

InstantTooltipController::InstantTooltipController(Clock& clock, Host host)
    : m_clock(clock)
    , m_host(std::move(host))
    , m_pointerWhenActivated(m_host.pointer()) {}

InstantTooltipController::~InstantTooltipController() {
    if (activeController == this) {
        activeController = nullptr;
    }
}

InstantTooltipController* InstantTooltipController::activeAnchor() { return activeController; }

void InstantTooltipController::configure(InstantTooltipConfiguration configuration,
                                         bool presentationEnabled) {
    const bool contentChanged = !(configuration.content == m_configuration.content);
    m_configuration.content = std::move(configuration.content);
    if (contentChanged && m_visible) {
        refreshTooltip();
    }
    m_configuration.placement = configuration.placement;
    if (m_visible) {
        refreshTooltip();
    }
    m_configuration.isEnabled = configuration.isEnabled;
    if (configuration.isEnabled) {
        const bool wasEnabled = m_enabled;
        m_enabled = presentationEnabled;
        if (!m_enabled) {
            hideTooltip();
        } else if (!wasEnabled) {
            m_pointerWhenActivated = m_host.pointer();
            m_pointerMovedSinceActivation = false;
        }
    } else {
        m_enabled = false;
        hideTooltip();
    }
    m_configuration.activationFrames = std::move(configuration.activationFrames);
    revalidateVisibility();
    m_configuration.onPresented = std::move(configuration.onPresented);
}

void InstantTooltipController::attachedToWindow() {
    m_pointerWhenActivated = m_host.pointer();
    m_pointerMovedSinceActivation = false;
}

void InstantTooltipController::detachedFromWindow() { hideTooltip(); }

void InstantTooltipController::notePointerMovement() {
    if (m_host.pointer() != m_pointerWhenActivated) {
        m_pointerMovedSinceActivation = true;
    }
}

void InstantTooltipController::pointerEntered() {
    notePointerMovement();
    if (m_enabled && m_pointerMovedSinceActivation && pointerIsInActivationArea()) {
        m_scheduledClose.stop();
        showTooltip();
    }
}

void InstantTooltipController::pointerMoved() {
    notePointerMovement();
    if (m_enabled && m_pointerMovedSinceActivation && pointerIsInActivationArea()) {
        if (!m_visible) {
            m_scheduledClose.stop();
            showTooltip();
        }
    } else {
        // Outside the activation frames there is no grace period.
        hideTooltip();
    }
}

void InstantTooltipController::pointerExited() { scheduleClose(); }

bool InstantTooltipController::pointerIsInActivationArea() const {
    const std::optional<QRectF> anchor = m_host.anchorRect();
    if (!anchor) {
        return false;
    }
    const QPointF local = m_host.pointer() - anchor->topLeft();
    if (!m_configuration.activationFrames) {
        return QRectF(QPointF(0, 0), anchor->size()).contains(local);
    }
    return std::any_of(m_configuration.activationFrames->begin(), m_configuration.activationFrames->end(),
                       [&](const QRectF& frame) { return frame.contains(local); });
}

bool InstantTooltipController::pointerIsInsideAnchor() const {
    const std::optional<QRectF> anchor = m_host.anchorRect();
    if (!anchor || !m_host.anchorVisible() || anchor->width() <= 0 || anchor->height() <= 0) {
        return false;
    }
    return pointerIsInActivationArea();
}

bool InstantTooltipController::pointerIsInsideBubble() const {
    const std::optional<QRectF> bubble = m_host.bubbleRect();
    return bubble && bubble->contains(m_host.pointer());
}

bool InstantTooltipController::layOutAndPresent() {
    const std::optional<QRectF> anchor = m_host.anchorRect();
    const std::optional<QRectF> workArea = m_host.workArea();
    if (!m_configuration.content.isShowable() || !anchor || !workArea) {
        return false;
    }
    const InstantTooltipLayout layout = m_host.measure(m_configuration.content);
    // A large host (a canvas's viewport) anchors small targets through its activation frames: the
    // tooltip then stands by those frames, not by the whole host.
    QRectF placedBy = *anchor;
    if (m_configuration.activationFrames && !m_configuration.activationFrames->isEmpty()) {
        QRectF frames;
        for (const QRectF& frame : *m_configuration.activationFrames) {
            frames = frames.united(frame);
        }
        placedBy = frames.translated(anchor->topLeft());
    }
    const InstantTooltipPlacementResult placement = resolveInstantTooltipPlacement(
        m_configuration.placement, placedBy, m_host.pointer(), layout, *workArea);
    m_host.present(m_configuration.content, layout, placement.placement, placement.origin);
    m_presentedOnce = true;
    return true;
}

void InstantTooltipController::showTooltip() {
    if (!m_enabled || !pointerIsInActivationArea()) {
        return;
    }
    if (!m_configuration.content.isShowable() || !m_host.anchorRect() || !m_host.workArea()) {
        return;
    }
    const bool wasVisible = m_visible;
    if (activeController && activeController != this) {
        activeController->hideTooltip();
    }
    activeController = this;
    if (!layOutAndPresent()) {
        return;
    }
    m_visible = true;
    if (!wasVisible && m_configuration.onPresented) {
        m_configuration.onPresented();
    }
    startVisibilityValidation();
    updateMouseInteraction();
    m_deferredValidation = m_clock.startTimer(Clock::Duration::zero(), [this] { revalidateVisibility(); });
}

void InstantTooltipController::refreshTooltip() {
    if (m_visible) {
        layOutAndPresent();
    }
}

void InstantTooltipController::hideTooltip() {
    if (activeController == this) {
        activeController = nullptr;
    }
    if (!m_presentedOnce) {
        return;
    }
    m_scheduledClose.stop();
    m_validationTimer.stop();
    m_deferredValidation.stop();
    if (m_visible) {
        m_host.dismiss();
    }
    m_visible = false;
}

void InstantTooltipController::scheduleClose() {
    if (m_scheduledClose.isActive()) {
        return;
    }
    m_scheduledClose = m_clock.startTimer(closeDelay, [this] { closeIfPointerLeft(); });
}

void InstantTooltipController::closeIfPointerLeft() {
    m_scheduledClose = ClockTimer();
    if (pointerIsInsideAnchor() || pointerIsInsideBubble() || m_host.primaryButtonDown()) {
        return;
    }
    hideTooltip();
}

void InstantTooltipController::startVisibilityValidation() {
    if (!m_validationTimer.isActive()) {
        m_validationTimer = m_clock.startTimer(
            validationInterval, [this] { revalidateVisibility(); }, true);
    }
}

void InstantTooltipController::revalidateVisibility() {
    if (!m_presentedOnce) {
        m_validationTimer.stop();
        return;
    }
    updateMouseInteraction();
    if (!pointerIsInsideAnchor() && !pointerIsInsideBubble() && !m_host.primaryButtonDown()) {
        scheduleClose();
    } else {
        m_scheduledClose.stop();
    }
}

void InstantTooltipController::updateMouseInteraction() {
    if (m_presentedOnce) {
        m_host.setBubbleTakesMouse(pointerIsInsideBubble() && !pointerIsInsideAnchor());
    }
}

InstantTooltipAnchor::InstantTooltipAnchor(QWidget& host, Clock& clock,
                                           InstantTooltipConfiguration configuration)
    : QObject(&host)
    , m_host(host)
    , m_configuration(configuration)
    , m_controller(clock, makeHost()) {
    host.setMouseTracking(true);
    host.installEventFilter(this);
    m_presentationEnabled = presentationEnabled(&host);
    m_controller.configure(std::move(configuration), m_presentationEnabled);
}

InstantTooltipAnchor::~InstantTooltipAnchor() {
    m_controller.hideTooltip();
    delete m_window.data();
}

void InstantTooltipAnchor::setConfiguration(InstantTooltipConfiguration configuration) {
    m_configuration = configuration;
    m_presentationEnabled = presentationEnabled(&m_host);
    m_controller.configure(std::move(configuration), m_presentationEnabled);
}

QWidget* InstantTooltipAnchor::tooltipWindow() const { return m_window.data(); }

void InstantTooltipAnchor::setPresentationEnabled(QWidget& subtree, bool enabled) {
    // The environment hands its switch down on every change of any of its values: when this
    // subtree's switch stays as it is, every anchor below already follows it (an anchor reads it
    // when made and when its host moves to another parent).
    if (const QVariant current = subtree.property(presentationProperty);
        current.isValid() && current.toBool() == enabled) {
        return;
    }
    subtree.setProperty(presentationProperty, enabled);
    for (InstantTooltipAnchor* anchor : subtree.findChildren<InstantTooltipAnchor*>()) {
        anchor->setConfiguration(anchor->m_configuration);
    }
}

bool InstantTooltipAnchor::presentationEnabled(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(presentationProperty);
        if (value.isValid()) {
            return value.toBool();
        }
    }
    return true;
}

InstantTooltipController::Host InstantTooltipAnchor::makeHost() {
    InstantTooltipController::Host host;
    host.pointer = [] {
        return QPointF(QCursor::pos());
    };
    host.primaryButtonDown = [] {
        return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    };
    host.anchorRect = [this]() -> std::optional<QRectF> {
        if (!m_host.window()->isVisible()) {
            return std::nullopt;
        }
        return QRectF(QPointF(m_host.mapToGlobal(QPoint(0, 0))), QSizeF(m_host.size()));
    };
    host.anchorVisible = [this] {
        return m_host.isVisible();
    };
    host.workArea = [this]() -> std::optional<QRectF> {
        const QScreen* screen = m_host.screen();
        if (!screen) {
            return std::nullopt;
        }
        return QRectF(screen->availableGeometry());
    };
    host.bubbleRect = [this]() -> std::optional<QRectF> {
        if (!m_window || !m_window->isVisible() || !m_bubble) {
            return std::nullopt;
        }
        return QRectF(QPointF(m_bubble->mapToGlobal(QPoint(0, 0))), QSizeF(m_bubble->size()));
    };
    host.measure = [this](const InstantTooltipContent& content) {
        return tooltipLayout(content, appPaletteOf(&m_host).label());
    };
    host.present = [this](const InstantTooltipContent& content, const InstantTooltipLayout& layout,
                          InstantTooltipResolvedPlacement, QPointF origin) {
        present(content, layout, origin);
    };
    host.dismiss = [this] {
        // A hidden tooltip keeps nothing: its window (with the backing store it shares with the
        // X server, a few hundred KiB) is made again at its next showing.
        if (QWidget* window = m_window.data()) {
            m_window.clear();
            m_bubble.clear();
            m_textView.clear();
            window->hide();
            window->deleteLater();
        }
    };
    host.setBubbleTakesMouse = [this](bool takesMouse) {
        if (!m_window || !m_window->windowHandle()) {
            return;
        }
        // A window flag on the QWindow changes the input shape without recreating the window.
        m_window->windowHandle()->setFlag(Qt::WindowTransparentForInput, !takesMouse);
        if (!takesMouse && m_window->isActiveWindow()) {
            m_host.window()->activateWindow();
        }
    };
    return host;
}

void InstantTooltipAnchor::ensureWindow() {
    if (m_window) {
        return;
    }
    // A tool window of our own, not a Qt::ToolTip one: those never take the focus, so a
    // selection in them could not be copied.
    m_window = new FloatingOverlayPanelSurface(12, m_host.window());
    m_window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::NoDropShadowWindowHint);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_bubble = new QWidget;
    m_textView = new InstantTooltipTextView(m_bubble);
    m_window->setContent(m_bubble);
}

void InstantTooltipAnchor::present(const InstantTooltipContent& content, const InstantTooltipLayout& layout,
                                   QPointF origin) {
    ensureWindow();
    m_textView->setContent(content, appPaletteOf(&m_host).label());
    const QSize bubble = layout.bubbleSize.toSize();
    const QSize text = layout.textSize.toSize();
    m_textView->setGeometry(QRect(QPoint((bubble.width() - text.width()) / 2, qRound(8.5)), text));
    m_window->setGeometry(QRect(origin.toPoint(), layout.windowSize.toSize()));
    m_window->show();
    m_window->raise();
}

bool InstantTooltipAnchor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_host) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        m_controller.pointerEntered();
        break;
    case QEvent::MouseMove:
        m_controller.pointerMoved();
        break;
    case QEvent::Leave:
        m_controller.pointerExited();
        break;
    case QEvent::Show:
        m_controller.attachedToWindow();
        m_controller.revalidateVisibility();
        break;
    case QEvent::Hide:
        m_controller.detachedFromWindow();
        break;
    case QEvent::ParentChange:
        if (presentationEnabled(&m_host) != m_presentationEnabled) {
            setConfiguration(m_configuration);
        }
        m_controller.revalidateVisibility();
        break;
    default:
        break;
    }
    return false;
}

} // namespace mivo
