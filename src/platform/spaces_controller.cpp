#include "platform/spaces_controller.h"

namespace mivo {

QString SpacesController::describeResult(int code) const {
    return code == 0 ? QStringLiteral("success") : QStringLiteral("error %1").arg(code);
}

} // namespace mivo
