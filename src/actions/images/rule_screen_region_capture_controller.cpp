#include "actions/images/rule_screen_region_capture_controller.h"

#include "model/catalog/action_keys.h"
#include "platform/rule_coded_error.h"

namespace mivo {

RuleScreenRegionCapturePurpose capturePurpose(const RuleComponentKey& key) {
    return key.rawValue() == ActionKeys::imageRecognizeTextOnScreen
               ? RuleScreenRegionCapturePurpose::ocr
               : RuleScreenRegionCapturePurpose::screenshot;
}

QCoro::Task<RuleScreenRegionSelection>
ImagelessScreenRegionCaptureController::captureRegion(RuleScreenRegionCapturePurpose,
                                                      CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    co_return RuleScreenRegionSelection{};
}

QCoro::Task<RuleScreenRegionSelection>
SimulatedScreenRegionCaptureController::captureRegion(RuleScreenRegionCapturePurpose purpose,
                                                      CancellationToken cancellation) {
    m_purposes.append(purpose);
    cancellation.throwIfCancelled();
    if (!m_selection) {
        throw CancellationError();
    }
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return RuleScreenRegionSelection(*m_selection);
}

} // namespace mivo
