#include "storage/storage_logging.h"

namespace mivo {

Q_LOGGING_CATEGORY(lcStorage, "mivo.storage")

} // namespace mivo
