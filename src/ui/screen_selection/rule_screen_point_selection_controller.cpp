#include "ui/screen_selection/rule_screen_point_selection_controller.h"

#include "platform/rule_coded_error.h"

namespace mivo {

QCoro::Task<RuleScreenPointSelection>
SimulatedScreenPointSelectionController::selectPoint(CancellationToken cancellation) {
    ++m_requests;
    cancellation.throwIfCancelled();
    if (!m_selection) {
        throw CancellationError();
    }
    co_return RuleScreenPointSelection(*m_selection);
}

} // namespace mivo
