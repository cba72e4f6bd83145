#include "app/instance_handover.h"

#include "platform/script_command_listener.h"

namespace mivo {

QStringList linkArguments(const QStringList& arguments) {
    QStringList links;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        if (arguments[index].startsWith(QLatin1String("mivo:"), Qt::CaseInsensitive)) {
            links.append(arguments[index]);
        }
    }
    return links;
}

InstanceHandover handOverToRunningInstance(const QStringList& links) {
    // The running Mivo's script-command listener owns the bus name and takes the links.
    constexpr std::chrono::seconds kAnswerBound{5};
    return sendOpenUrls(links, kAnswerBound) ? InstanceHandover::delivered : InstanceHandover::noAnswer;
}

} // namespace mivo
