#include "ui/screen_selection/overlay_screen_region_capture_controller.h"

#include "platform/rule_coded_error.h"
#include "ui/screen_selection/screen_selection_geometry.h"

namespace mivo {

OverlayScreenRegionCaptureController::OverlayScreenRegionCaptureController(ScreenSelectionServices services)
    : m_services(services) {}

OverlayScreenRegionCaptureController::~OverlayScreenRegionCaptureController() {
    if (m_session) {
        m_session->cancel();
    }
}

ScreenSelectionOverlay::Texts
OverlayScreenRegionCaptureController::texts(RuleScreenRegionCapturePurpose purpose) {
    // Fixed English, as every overlay word.
    return {QStringLiteral("Drag to Select"),
            purpose == RuleScreenRegionCapturePurpose::ocr
                ? QStringLiteral("OCR will recognize text from this area · Press Esc to cancel")
                : QStringLiteral("A screenshot will be captured from this area · Press Esc to cancel"),
            QStringLiteral("Cancel capture")};
}

QCoro::Task<RuleScreenRegionSelection>
OverlayScreenRegionCaptureController::captureRegion(RuleScreenRegionCapturePurpose purpose,
                                                    CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    if (m_session) {
        // The earlier caller fails with the cancellation error.
        std::exchange(m_session, nullptr)->cancel();
    }
    const auto session = std::make_shared<ScreenSelectionSession>(
        m_services, ScreenSelectionOverlay::Mode::region, texts(purpose));
    m_session = session;
    co_await session->prepare(true);
    if (cancellation.isCancelled()) {
        session->cancel();
    }
    session->present(false);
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
    if (cancelled || outcome.region.width() < 1 || outcome.region.height() < 1) {
        throw CancellationError();
    }
    const QRectF region(outcome.region);
    co_return RuleScreenRegionSelection{
        outcome.screenIdentifier,
        region.x(),
        region.y(),
        region.width(),
        region.height(),
        cropFrozenPicture(session->picture(outcome.screenIdentifier), region,
                          QSizeF(outcome.screenFrame.size())),
    };
}

} // namespace mivo
