#include "ui/screen_selection/overlay_screen_point_selection_controller.h"

#include "platform/compositing_manager.h"
#include "platform/rule_coded_error.h"
#include "ui/screen_selection/screen_selection_geometry.h"

namespace mivo {

OverlayScreenPointSelectionController::OverlayScreenPointSelectionController(ScreenSelectionServices services)
    : m_services(services) {}

OverlayScreenPointSelectionController::~OverlayScreenPointSelectionController() {
    if (m_session) {
        m_session->cancel();
    }
}

ScreenSelectionOverlay::Texts OverlayScreenPointSelectionController::texts() {
    return {QStringLiteral("Click to Select Position"),
            QStringLiteral("Choose the exact pointer position · Press Esc to cancel"),
            QStringLiteral("Cancel position selection")};
}

QCoro::Task<RuleScreenPointSelection>
OverlayScreenPointSelectionController::selectPoint(CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    if (m_session) {
        std::exchange(m_session, nullptr)->cancel();
    }
    const auto session =
        std::make_shared<ScreenSelectionSession>(m_services, ScreenSelectionOverlay::Mode::point, texts());
    m_session = session;
    const bool seeThrough = compositingManagerRunning();
    co_await session->prepare(!seeThrough);
    if (cancellation.isCancelled()) {
        session->cancel();
    }
    session->present(seeThrough);
    ScreenSelectionOutcome outcome;
    bool cancelled = false;
    try {
        outcome = co_await session->result(cancellation);
    } catch (const CancellationError&) {
        cancelled = true;
    }
    if (m_session == session) {
        m_session.reset();
    }
    if (cancelled) {
        throw CancellationError();
    }
    const QPoint point = selectedScreenPoint(outcome.point, QSizeF(outcome.screenFrame.size()));
    co_return RuleScreenPointSelection{outcome.screenIdentifier, double(point.x()), double(point.y())};
}

} // namespace mivo
