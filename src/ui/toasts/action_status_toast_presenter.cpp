#include "ui/toasts/action_status_toast_presenter.h"

#include "platform/window_desktops.h"
#include "ui/run_cards/run_card_placement.h"
#include "ui/toasts/action_status_toast_model.h"
#include "widgets/controls/floating_tool_window.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/theme/app_theme_root.h"

#include <chrono>

namespace mivo {

namespace {

namespace model = action_status_toast_model;

/// A capsule: half the toast's height.
constexpr qreal toastCornerRadius = 32;

QSize panelSize(const ActionStatusToastContent& content) {
    const int margin = FloatingOverlayPanelSurface::margin;
    return model::toastSize(content) + QSize(2 * margin, 2 * margin);
}

} // namespace

struct ActionStatusToastPresenter::Presentation {
    FloatingWindowHandle<FloatingOverlayPanelSurface> window;
    ActionStatusToastRootView* view = nullptr;
    int stackIndex = 0;
    ClockTimer autoDismiss;
};

ActionStatusToastPresenter::ActionStatusToastPresenter(Services services, VisibleFrameSource visibleFrame)
    : m_services(services)
    , m_visibleFrame(std::move(visibleFrame)) {}

ActionStatusToastPresenter::~ActionStatusToastPresenter() = default;

void ActionStatusToastPresenter::show(ActionStatusToastEntry entry) {
    if (const auto shown = m_presentations.value(entry.id)) {
        shown->autoDismiss.stop();
        shown->view->setEntry(std::move(entry));
        // A toast the user dragged stays where it was dropped; only its size follows the content.
        shown->window->resize(panelSize(shown->view->entry().content));
        shown->window->raise();
        scheduleAutoDismiss(*shown);
        return;
    }

    auto presentation = std::make_shared<Presentation>();
    QList<int> taken;
    for (const auto& shown : std::as_const(m_presentations)) {
        taken.append(shown->stackIndex);
    }
    presentation->stackIndex = run_card_placement::nextStackIndex(taken);

    auto* window = new FloatingOverlayPanelSurface(toastCornerRadius);
    presentation->window.reset(window);
    m_windows.keep(window);
    makeFloatingToolWindow(*window, QStringLiteral("Mivo"));
    new AppThemeRoot(*window, m_services.themeManager, m_services.settings);
    const QUuid id = entry.id;
    ActionStatusToastActions actions;
    actions.dismiss = [this](const QUuid& toast) {
        dismiss(toast);
    };
    actions.workspace = m_services.workspace;
    actions.showExecution = m_services.showExecution;
    presentation->view =
        new ActionStatusToastRootView(m_services.clock, std::move(entry), std::move(actions), window);
    window->setContent(presentation->view);
    moveWindowByDraggingBackground(*presentation->view);

    const QSize size = panelSize(presentation->view->entry().content);
    const int margin = FloatingOverlayPanelSurface::margin;
    const QPoint toast =
        model::toastOrigin(m_visibleFrame().value_or(QRect()),
                           model::toastSize(presentation->view->entry().content), presentation->stackIndex);
    window->setGeometry(QRect(toast - QPoint(margin, margin), size));
    // The desktop goes on the native window before it is mapped.
    m_services.desktops.prepareFloatingWindow(quint64(window->winId()));
    window->show();
    window->raise();
    m_presentations.insert(id, presentation);
    scheduleAutoDismiss(*presentation);
}

void ActionStatusToastPresenter::scheduleAutoDismiss(Presentation& presentation) {
    const ActionStatusToastEntry& entry = presentation.view->entry();
    const auto* download = std::get_if<ActionStatusDownloadContent>(&entry.content);
    if (!download || !download->autoDismiss) {
        return;
    }
    const auto duration = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(std::max(0.0, download->autoDismiss->duration)));
    presentation.autoDismiss = m_services.clock.startTimer(duration, [this, id = entry.id] { dismiss(id); });
}

void ActionStatusToastPresenter::updateSpeechText(const QUuid& id, const QString& text) {
    const auto shown = m_presentations.value(id);
    if (!shown) {
        return;
    }
    ActionStatusToastEntry entry = shown->view->entry();
    if (model::applySpeechText(entry, text)) {
        shown->view->setEntry(std::move(entry));
    }
}

void ActionStatusToastPresenter::updateDownloadProgress(const QUuid& id, qint64 bytesWritten,
                                                        std::optional<qint64> totalBytesExpected,
                                                        double bytesPerSecond,
                                                        const std::optional<QString>& fileName) {
    const auto shown = m_presentations.value(id);
    if (!shown) {
        return;
    }
    ActionStatusToastEntry entry = shown->view->entry();
    if (model::applyDownloadProgress(entry, bytesWritten, totalBytesExpected, bytesPerSecond, fileName)) {
        shown->view->setEntry(std::move(entry));
    }
}

void ActionStatusToastPresenter::dismiss(const QUuid& id) { m_presentations.remove(id); }

std::optional<ActionStatusDownloadContent> ActionStatusToastPresenter::shownDownload(const QUuid& id) const {
    const auto shown = m_presentations.value(id);
    if (!shown) {
        return std::nullopt;
    }
    if (const auto* download = std::get_if<ActionStatusDownloadContent>(&shown->view->entry().content)) {
        return *download;
    }
    return std::nullopt;
}

FloatingOverlayPanelSurface* ActionStatusToastPresenter::window(const QUuid& id) const {
    const auto shown = m_presentations.value(id);
    return shown ? shown->window.get() : nullptr;
}

ActionStatusToastRootView* ActionStatusToastPresenter::view(const QUuid& id) const {
    const auto shown = m_presentations.value(id);
    return shown ? shown->view : nullptr;
}

std::optional<int> ActionStatusToastPresenter::stackIndex(const QUuid& id) const {
    const auto shown = m_presentations.value(id);
    return shown ? std::optional<int>(shown->stackIndex) : std::nullopt;
}

} // namespace mivo
