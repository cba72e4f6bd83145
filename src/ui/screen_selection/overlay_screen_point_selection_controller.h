#pragma once

#include "ui/screen_selection/rule_screen_point_selection_controller.h"
#include "ui/screen_selection/screen_selection_session.h"

#include <memory>

namespace mivo {

/// The point selection on the real screens: the program's windows are hidden, one overlay per
/// screen shows a crosshair and the coordinates a click would give, and a click picks the
/// position. Where no compositor runs, a see-through window would show black, so the overlays
/// paint a still picture of each screen taken once the program's windows are gone. One
/// selection at a time: a new request ends the running one as cancelled. Main thread.
class OverlayScreenPointSelectionController final : public RuleScreenPointSelectionController {
public:
    explicit OverlayScreenPointSelectionController(ScreenSelectionServices services);
    ~OverlayScreenPointSelectionController() override;

    QCoro::Task<RuleScreenPointSelection> selectPoint(CancellationToken cancellation) override;

    /// The selection waiting for the user, if any.
    ScreenSelectionSession* runningSession() const { return m_session.get(); }

    static ScreenSelectionOverlay::Texts texts();

private:
    ScreenSelectionServices m_services;
    std::shared_ptr<ScreenSelectionSession> m_session;
};

} // namespace mivo
