#include "platform/sim/simulated_script_command_listener.h"

namespace mivo {

QCoro::Task<ScriptCommandListener::NameClaim>
SimulatedScriptCommandListener::claimName(std::chrono::milliseconds) {
    ++m_claims;
    co_return m_claim;
}

std::optional<QString> SimulatedScriptCommandListener::send(const QString& kindName, const QString& parameter,
                                                            const QString& payloadText,
                                                            std::optional<qint64> callerProcessID) {
    auto reading = readScriptCommand(kindName, parameter, payloadText);
    if (!reading.command) {
        return reading.refusal;
    }
    reading.command->callerProcessID = callerProcessID;
    deliverCommand(std::move(*reading.command));
    return std::nullopt;
}

std::optional<QString> SimulatedScriptCommandListener::openUrls(const QStringList& urls) {
    if (auto refusal = openUrlsRefusalNow(urls)) {
        return refusal;
    }
    deliverOpenUrls(urls);
    return std::nullopt;
}

} // namespace mivo
