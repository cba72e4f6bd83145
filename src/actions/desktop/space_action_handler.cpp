#include "actions/desktop/space_action_handler.h"

#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "model/catalog/action_keys.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Failure = SpaceActionFailure;

const QString kDesktopNumber = QStringLiteral("desktopNumber");

} // namespace

QString SpaceActionError::codeOf(SpaceActionFailure failure) {
    switch (failure) {
    case Failure::stateAPIUnavailable:
        return QStringLiteral("space_state_api_unavailable");
    case Failure::stateReadFailed:
        return QStringLiteral("space_state_read_failed");
    case Failure::activeDisplayUnavailable:
        return QStringLiteral("space_active_display_unavailable");
    case Failure::targetUnavailable:
        return QStringLiteral("space_target_unavailable");
    case Failure::targetChanged:
        return QStringLiteral("space_target_changed");
    case Failure::resourceBusy:
        return QStringLiteral("space_resource_busy");
    case Failure::onlyDesktop:
        return QStringLiteral("space_remove_only_desktop");
    case Failure::activeDesktop:
        return QStringLiteral("space_remove_active_desktop");
    case Failure::dockUnavailable:
        return QStringLiteral("space_dock_unavailable");
    case Failure::missionControlStateUnavailable:
        return QStringLiteral("space_mission_control_state_unavailable");
    case Failure::missionControlRequestFailed:
        return QStringLiteral("space_mission_control_request_failed");
    case Failure::accessibilityTargetUnavailable:
        return QStringLiteral("space_accessibility_target_unavailable");
    case Failure::accessibilityRequestFailed:
        return QStringLiteral("space_accessibility_request_failed");
    case Failure::verificationUnavailable:
        return QStringLiteral("space_verification_unavailable");
    case Failure::verificationTimedOut:
        break;
    }
    return QStringLiteral("space_verification_timed_out");
}

SpaceActionError::SpaceActionError(Case kind, std::optional<SpaceActionFailure> failure, QString code,
                                   QString message, const RuleLoggerDetails& details,
                                   std::optional<RuleLoggerErrorInfo> sourceError)
    : RuleCodedError(std::move(code), std::move(message), ruleLoggerDetailsToJson(details))
    , m_kind(kind)
    , m_failure(failure)
    , m_sourceError(std::move(sourceError)) {}

SpaceActionError SpaceActionError::invalidDesktopNumber(RuleLoggerDetails details) {
    return {Case::invalidDesktopNumber,
            std::nullopt,
            QStringLiteral("space_invalid_desktop_number"),
            QStringLiteral("space_invalid_desktop_number"),
            details,
            std::nullopt};
}

SpaceActionError SpaceActionError::operationFailed(SpaceActionFailure failure, RuleLoggerDetails details,
                                                   std::optional<RuleLoggerErrorInfo> sourceError) {
    const QString code = codeOf(failure);
    QString message = failure == Failure::verificationTimedOut
                          ? QStringLiteral("Mivo could not confirm the Desktop change within 3 seconds.")
                          : code;
    if (sourceError) {
        message = sourceError->message;
    }
    return {Case::operationFailed, failure, code, message, details, std::move(sourceError)};
}

SpaceActionError SpaceActionError::requiresInteger() {
    return {Case::requiresInteger,
            std::nullopt,
            QStringLiteral("space_requires_integer"),
            QStringLiteral("The desktop number must resolve to a whole number."),
            {},
            std::nullopt};
}

SpaceActionHandler::SpaceActionHandler(QString componentKey, SpaceActionOperation operation,
                                       PerformOperation performOperation, SpaceRecordNames names)
    : m_componentKey(std::move(componentKey))
    , m_operation(operation)
    , m_performOperation(std::move(performOperation))
    , m_names(std::move(names)) {}

QList<std::shared_ptr<SpaceActionHandler>>
SpaceActionHandler::make(const std::shared_ptr<SpaceOperations>& operations) {
    const PerformOperation perform = [operations](SpaceActionOperation operation,
                                                  std::optional<qint64> desktopNumber,
                                                  CancellationToken cancellation) {
        return operations->performSpaceAction(operation, desktopNumber, std::move(cancellation));
    };
    const SpaceRecordNames names = operations->recordNames();
    return {std::make_shared<SpaceActionHandler>(ActionKeys::desktopCreateSpace, SpaceActionOperation::create,
                                                 perform, names),
            std::make_shared<SpaceActionHandler>(ActionKeys::desktopRemoveSpace, SpaceActionOperation::remove,
                                                 perform, names),
            std::make_shared<SpaceActionHandler>(ActionKeys::desktopSwitchSpace,
                                                 SpaceActionOperation::switchTo, perform, names)};
}

QCoro::Task<RuleActionExecutionResult> SpaceActionHandler::execute(RuleActionContext context) const {
    const CancellationToken cancellation = context.cancellation;
    cancellation.throwIfCancelled();
    std::optional<qint64> desktopNumber;
    if (m_operation != SpaceActionOperation::create) {
        const RuleComponentValue* value = context.configuration.value(kDesktopNumber);
        if (value == nullptr) {
            throw RuleActionExecutionError::missingRequiredParameter(componentKey(), kDesktopNumber);
        }
        std::optional<bool> requiresInteger;
        qint64 number = 0;
        try {
            auto resolving = resolveNumericValue(*value, context);
            number = co_await std::move(resolving);
        } catch (const CancellationError&) {
            throw;
        } catch (const RuleNumericValueResolutionError& error) {
            requiresInteger = error.kind() == RuleNumericValueResolutionError::Case::requiresInteger;
        } catch (const std::exception&) {
            requiresInteger = false;
        }
        if (requiresInteger) {
            if (*requiresInteger) {
                throw SpaceActionError::requiresInteger();
            }
            throw RuleActionExecutionError::missingRequiredParameter(componentKey(), kDesktopNumber);
        }
        if (number <= 0) {
            throw SpaceActionError::invalidDesktopNumber(
                makeSpaceOperationLogDetails(m_names, m_operation, number));
        }
        desktopNumber = number;
    }
    std::optional<SpaceActionOperationObservation> observation;
    std::optional<RuleLoggerErrorInfo> unexpected;
    try {
        auto performing = m_performOperation(m_operation, desktopNumber, cancellation);
        observation = co_await std::move(performing);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        unexpected = RuleLoggerErrorInfo::make(error);
    }
    if (unexpected) {
        RuleLoggerDetails details = makeSpaceOperationLogDetails(m_names, m_operation, desktopNumber);
        details[QStringLiteral("apiReturned")] =
            V::object({{QStringLiteral("error"), unexpected->logDetails()}});
        appendAPILogLine(
            QStringLiteral("%1.%2").arg(m_names.mechanism, spaceActionOperationName(m_operation)),
            QStringLiteral("error: ") + unexpected->message, details);
        throw SpaceActionError::operationFailed(Failure::accessibilityRequestFailed, std::move(details),
                                                std::move(unexpected));
    }
    cancellation.throwIfCancelled();
    const char* reason = "space_already_active";
    switch (observation->outcome.kind) {
    case SpaceActionOutcome::Case::failed:
        throw SpaceActionError::operationFailed(*observation->outcome.failure,
                                                std::move(observation->logDetails));
    case SpaceActionOutcome::Case::alreadySatisfied:
        break;
    case SpaceActionOutcome::Case::confirmed:
        reason = m_operation == SpaceActionOperation::create   ? "space_created"
                 : m_operation == SpaceActionOperation::remove ? "space_removed"
                                                               : "space_switched";
        break;
    }
    co_return RuleActionExecutionResult{{},
                                        std::move(observation->logDetails),
                                        RuleActionOutcome::succeeded({QString::fromLatin1(reason), {}})};
}

} // namespace mivo
