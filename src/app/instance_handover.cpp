#include "app/instance_handover.h"

namespace mivo {

InstanceHandover handOverToRunningInstance(const QStringList& links) {
    // The running Mivo answers on the bus once its script-command listener owns the name;
    // without that listener nothing can take the links.
    Q_UNUSED(links);
    return InstanceHandover::noAnswer;
}

} // namespace mivo
