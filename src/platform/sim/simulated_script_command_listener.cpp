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
    // Runs on by itself; the answer is recorded when it comes.
    [[maybe_unused]] auto answering = answer(std::move(*reading.command));
    return std::nullopt;
}

QCoro::Task<void> SimulatedScriptCommandListener::answer(ScriptCommand command) {
    auto outcomes = m_outcomes;
    auto delivering = deliverCommand(std::move(command));
    outcomes->append(co_await delivering);
}

std::optional<QString> SimulatedScriptCommandListener::openUrls(const QStringList& urls) {
    if (auto refusal = openUrlsRefusalNow(urls)) {
        return refusal;
    }
    deliverOpenUrls(urls);
    return std::nullopt;
}

} // namespace mivo
