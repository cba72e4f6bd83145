#include "actions/desktop/toggle_mission_control_action_handler.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

QString codeOf(ToggleMissionControlFailure failure) {
    return failure == ToggleMissionControlFailure::resourceBusy
               ? QStringLiteral("mission_control_resource_busy")
               : QStringLiteral("mission_control_request_failed");
}

} // namespace

ToggleMissionControlActionError::ToggleMissionControlActionError(
    ToggleMissionControlFailure failure, const RuleLoggerDetails& details,
    std::optional<RuleLoggerErrorInfo> sourceError)
    : RuleCodedError(codeOf(failure), sourceError ? sourceError->message : codeOf(failure),
                     ruleLoggerDetailsToJson(details))
    , m_failure(failure)
    , m_sourceError(std::move(sourceError)) {}

ToggleMissionControlActionHandler::ToggleMissionControlActionHandler(PerformOperation performOperation,
                                                                     RuleLoggerDetails baseDetails)
    : m_performOperation(std::move(performOperation))
    , m_baseDetails(std::move(baseDetails)) {}

ToggleMissionControlActionHandler::ToggleMissionControlActionHandler(
    const std::shared_ptr<SpaceOperations>& operations)
    : ToggleMissionControlActionHandler(
          [operations](CancellationToken cancellation) {
              return operations->toggleMissionControl(std::move(cancellation));
          },
          operations->makeMissionControlLogDetails()) {}

QCoro::Task<RuleActionExecutionResult>
ToggleMissionControlActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    std::optional<ToggleMissionControlObservation> observation;
    std::optional<RuleLoggerErrorInfo> unexpected;
    try {
        auto performing = m_performOperation(cancellation);
        observation = co_await std::move(performing);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        unexpected = RuleLoggerErrorInfo::make(error);
    }
    if (unexpected) {
        RuleLoggerDetails details = m_baseDetails;
        details[QStringLiteral("apiReturned")] =
            V::object({{QStringLiteral("error"), unexpected->logDetails()}});
        appendAPILogLine(QStringLiteral("MissionControl.toggle"),
                         QStringLiteral("error: ") + unexpected->message, details);
        throw ToggleMissionControlActionError(ToggleMissionControlFailure::requestFailed, details,
                                              std::move(unexpected));
    }
    cancellation.throwIfCancelled();
    if (observation->failure) {
        throw ToggleMissionControlActionError(*observation->failure, observation->logDetails);
    }
    co_return RuleActionExecutionResult{
        {},
        std::move(observation->logDetails),
        RuleActionOutcome::succeeded({QStringLiteral("mission_control_toggle_requested"), {}})};
}

} // namespace mivo
