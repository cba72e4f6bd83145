#pragma once

#include <QLoggingCategory>

namespace mivo {

Q_DECLARE_LOGGING_CATEGORY(lcStorage)

} // namespace mivo
