#include "app/instance_handover.h"

#include "platform/script_command_listener.h"

namespace mivo {

InstanceHandover handOverToRunningInstance(const QStringList& links) {
    // The running Mivo's script-command listener owns the bus name and takes the links.
    constexpr std::chrono::seconds kAnswerBound{5};
    return sendOpenUrls(links, kAnswerBound) ? InstanceHandover::delivered : InstanceHandover::noAnswer;
}

} // namespace mivo
