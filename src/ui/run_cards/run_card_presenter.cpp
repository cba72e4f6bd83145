#include "ui/run_cards/run_card_presenter.h"

#include "platform/window_desktops.h"
#include "ui/run_cards/rule_execution_confirmation_notification_view.h"
#include "ui/run_cards/run_card_placement.h"
#include "widgets/controls/elided_line.h"
#include "widgets/controls/floating_tool_window.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QScreen>
#include <chrono>
#include <cmath>

namespace mivo {

namespace {

using namespace std::chrono_literals;

constexpr qreal cardCornerRadius = 18;
constexpr qreal appearingOpacity = 0.92;
constexpr Clock::Duration appearingDuration = 280ms;
constexpr Clock::Duration animationStep = 16ms;

} // namespace

struct RunCardPresenter::Presentation {
    FloatingWindowHandle<FloatingOverlayPanelSurface> window;
    RuleExecutionConfirmationNotificationView* view = nullptr;
    int stackIndex = 0;
    ClockTimer closeTimer;
    ClockTimer appearing;
};

RunCardPresenter::RunCardPresenter(Services services, OpenRule openRule, VisibleFrameSource visibleFrame)
    : m_services(services)
    , m_openRule(std::move(openRule))
    , m_visibleFrame(std::move(visibleFrame)) {}

RunCardPresenter::~RunCardPresenter() = default;

std::optional<QRect> RunCardPresenter::applicationVisibleFrame() {
    std::optional<QRect> focused;
    if (QWidget* active = QApplication::activeWindow(); active && active->screen()) {
        focused = active->screen()->availableGeometry();
    }
    std::optional<QRect> primary;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        primary = screen->availableGeometry();
    }
    QList<QRect> frames;
    for (QScreen* screen : QGuiApplication::screens()) {
        frames.append(screen->availableGeometry());
    }
    return run_card_placement::chooseVisibleFrame(focused, primary, frames);
}

bool RunCardPresenter::hasAvailableScreen() const { return m_visibleFrame().has_value(); }

bool RunCardPresenter::showConfirmation(RuleExecutionConfirmationCard card) {
    if (m_presentations.contains(card.executionID)) {
        return false;
    }
    const std::optional<QRect> frame = m_visibleFrame();
    if (!frame) {
        return false;
    }
    auto presentation =
        RuleExecutionConfirmationNotificationPresentation::confirmation(card.title, card.message);
    present(card.executionID, *frame, card.title, true, [&](QWidget* parent) {
        return new RuleExecutionConfirmationNotificationView(
            m_services.clock, presentation, [open = m_openRule, rule = card.ruleID] { open(rule); },
            std::move(card.run), std::move(card.cancel), parent);
    });
    return true;
}

bool RunCardPresenter::showStatus(const QUuid& cardID, const QUuid& ruleID, const QString& title,
                                  const QString& message, const QString& reason) {
    dismiss(cardID);
    const std::optional<QRect> frame = m_visibleFrame();
    if (!frame) {
        return false;
    }
    auto presentation = RuleExecutionConfirmationNotificationPresentation::status(title, message, reason);
    Presentation& shown = present(cardID, *frame, title, false, [&](QWidget* parent) {
        return new RuleExecutionConfirmationNotificationView(
            m_services.clock, presentation, [open = m_openRule, ruleID] { open(ruleID); }, {}, {}, parent);
    });
    shown.closeTimer =
        m_services.clock.startTimer(presentation.countdownDuration, [this, cardID] { dismiss(cardID); });
    return true;
}

void RunCardPresenter::dismiss(const QUuid& cardID) { m_presentations.remove(cardID); }

RunCardPresenter::Presentation& RunCardPresenter::present(const QUuid& cardID, const QRect& visibleFrame,
                                                          const QString& title, bool slidesIn,
                                                          const MakeView& makeView) {
    QList<int> taken;
    for (const auto& shown : std::as_const(m_presentations)) {
        taken.append(shown->stackIndex);
    }
    auto presentation = std::make_shared<Presentation>();
    presentation->stackIndex = run_card_placement::nextStackIndex(taken);

    auto* window = new FloatingOverlayPanelSurface(cardCornerRadius);
    presentation->window.reset(window);
    m_windows.keep(window);
    // The confirmation's title holds the rule's, which may be as long as the rules file allows.
    makeFloatingToolWindow(*window, boundedText(title, kLongestShownLine));
    new AppThemeRoot(*window, m_services.themeManager, m_services.settings);
    presentation->view = makeView(window);
    moveWindowByDraggingBackground(*presentation->view);
    window->setContent(presentation->view);

    const int margin = FloatingOverlayPanelSurface::margin;
    const QSize cardSize = presentation->view->size();
    const QPoint card =
        run_card_placement::cardOrigin(visibleFrame, cardSize.height(), presentation->stackIndex);
    const QRect placed(card - QPoint(margin, margin), cardSize + QSize(2 * margin, 2 * margin));
    // A confirmation card slides in from beyond the screen's edge; every card fades in a little.
    const int slide = slidesIn ? placed.width() + run_card_placement::rightMargin : 0;
    window->setGeometry(placed.translated(slide, 0));
    window->setWindowOpacity(appearingOpacity);
    // The desktop goes on the native window before it is mapped.
    m_services.desktops.prepareFloatingWindow(quint64(window->winId()));
    window->show();
    const Clock::Duration started = m_services.clock.continuousNow();
    presentation->appearing = m_services.clock.startTimer(
        animationStep,
        [this, weak = std::weak_ptr<Presentation>(presentation), placed, slide, started] {
            const auto shown = weak.lock();
            if (!shown) {
                return;
            }
            const double progress =
                std::min(1.0, double((m_services.clock.continuousNow() - started).count()) /
                                  double(appearingDuration.count()));
            const double eased = 1 - std::pow(1 - progress, 3);
            shown->window->setWindowOpacity(appearingOpacity + (1 - appearingOpacity) * eased);
            if (slide != 0) {
                shown->window->move(placed.x() + int(std::lround((1 - eased) * slide)), placed.y());
            }
            if (progress >= 1) {
                shown->appearing.stop();
            }
        },
        true);

    m_presentations.insert(cardID, presentation);
    return *presentation;
}

FloatingOverlayPanelSurface* RunCardPresenter::window(const QUuid& cardID) const {
    const auto shown = m_presentations.value(cardID);
    return shown ? shown->window.get() : nullptr;
}

RuleExecutionConfirmationNotificationView* RunCardPresenter::view(const QUuid& cardID) const {
    const auto shown = m_presentations.value(cardID);
    return shown ? shown->view : nullptr;
}

std::optional<int> RunCardPresenter::stackIndex(const QUuid& cardID) const {
    const auto shown = m_presentations.value(cardID);
    return shown ? std::optional<int>(shown->stackIndex) : std::nullopt;
}

} // namespace mivo
