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

namespace {

/// Everything a hand-over does: the calls, the report of what is left, the connection.
constexpr std::chrono::seconds kHandOverBound{10};

} // namespace

InstanceHandover handOverAnswer(const LinkHandOver& handOver, std::chrono::milliseconds bound) {
    switch (handOver.end) {
    case LinkHandOver::End::delivered:
        return {};
    case LinkHandOver::End::partlyRefused:
        return {1, handOver.problem};
    case LinkHandOver::End::noAnswer:
        return {1, QStringLiteral("Mivo is already running, but did not answer within %1 seconds.")
                       .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count())};
    case LinkHandOver::End::unreachable:
        break;
    }
    return {1, QStringLiteral("Mivo is already running, but its session bus cannot be reached from here: %1.")
                   .arg(handOver.problem)};
}

InstanceHandover handOverToRunningInstance(const QStringList& links) {
    // The running Mivo's script-command listener owns the bus name and takes the links.
    return handOverAnswer(handOverLinks(links, kHandOverBound), kHandOverBound);
}

} // namespace mivo
