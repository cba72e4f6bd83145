#include "platform/spaces_controller.h"

namespace mivo {

QString SpacesController::describeResult(int code) const {
    return code == 0 ? QStringLiteral("success") : QStringLiteral("error %1").arg(code);
}

QCoro::Task<SpacesOverviewRequest> SpacesController::toggleOverview() {
    const std::optional<int> code = sendExposeNotification();
    if (!code) {
        co_return SpacesOverviewRequest{};
    }
    co_return SpacesOverviewRequest{true, *code, describeResult(*code)};
}

QCoro::Task<std::optional<bool>> SpacesController::readOverviewShown() { co_return std::nullopt; }

} // namespace mivo
