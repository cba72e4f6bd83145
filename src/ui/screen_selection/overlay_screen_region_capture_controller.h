#pragma once

#include "actions/images/rule_screen_region_capture_controller.h"
#include "ui/screen_selection/screen_selection_session.h"

#include <memory>

namespace mivo {

/// The region capture on the real screens: the program's windows are hidden, each screen is
/// captured once, and the user drags a rectangle over the still pictures on one overlay per
/// screen. One capture at a time: a new request ends the running one as cancelled. Main thread.
class OverlayScreenRegionCaptureController final : public RuleScreenRegionCaptureController {
public:
    explicit OverlayScreenRegionCaptureController(ScreenSelectionServices services);
    ~OverlayScreenRegionCaptureController() override;

    /// The rectangle is in whole points from the chosen screen's top-left corner; the image is the
    /// still picture cut to it (none when the screen could not be captured or nothing of it lies
    /// on the picture). A rectangle under one point wide or high cancels.
    QCoro::Task<RuleScreenRegionSelection> captureRegion(RuleScreenRegionCapturePurpose purpose,
                                                         CancellationToken cancellation) override;

    /// The capture waiting for the user, if any.
    ScreenSelectionSession* runningSession() const { return m_session.get(); }

    static ScreenSelectionOverlay::Texts texts(RuleScreenRegionCapturePurpose purpose);

private:
    ScreenSelectionServices m_services;
    std::shared_ptr<ScreenSelectionSession> m_session;
};

} // namespace mivo
