#include "actions/windows/rule_window_action_error.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

const QString kOperationFailed = QStringLiteral("window_operation_failed");

} // namespace

RuleLoggerDetails windowActionNotCalled() {
    return {{QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))}};
}

RuleWindowActionError::RuleWindowActionError(Case kind, QString code, QString message,
                                             RuleLoggerDetails details)
    : RuleCodedError(std::move(code), std::move(message), ruleLoggerDetailsToJson(details))
    , m_kind(kind)
    , m_details(std::move(details)) {}

RuleWindowActionError RuleWindowActionError::invalidParameter(const QString& parameterID) {
    RuleLoggerDetails details = windowActionNotCalled();
    details.emplace(QStringLiteral("parameter"), V::string(parameterID));
    const QString code = QStringLiteral("window_invalid_parameter");
    return {Case::invalidParameter, code, code, std::move(details)};
}

RuleWindowActionError RuleWindowActionError::targetUnavailable(const QString& reason,
                                                               RuleLoggerDetails details) {
    return {Case::targetUnavailable, reason, reason, std::move(details)};
}

RuleWindowActionError RuleWindowActionError::operationFailedWithDetails(RuleLoggerDetails details) {
    return {Case::operationFailedWithDetails, kOperationFailed, kOperationFailed, std::move(details)};
}

RuleWindowActionError RuleWindowActionError::fullScreenStateUnavailable() {
    RuleLoggerDetails details = windowActionNotCalled();
    details.emplace(QStringLiteral("verification"),
                    V::string(QStringLiteral("full_screen_state_unavailable")));
    const QString code = QStringLiteral("window_full_screen_state_unavailable");
    return {Case::fullScreenStateUnavailable, code, code, std::move(details)};
}

RuleWindowActionError RuleWindowActionError::fullScreenWindowUnsupported() {
    RuleLoggerDetails details = windowActionNotCalled();
    details.emplace(QStringLiteral("reason"), V::string(QStringLiteral("full_screen_window_unsupported")));
    details.emplace(QStringLiteral("windowState"), V::string(QStringLiteral("full_screen")));
    return {Case::fullScreenWindowUnsupported, QStringLiteral("window_full_screen_unsupported"),
            QStringLiteral("Move Window to Screen does not support full-screen windows."),
            std::move(details)};
}

RuleWindowActionError RuleWindowActionError::operationFailed() {
    return {Case::operationFailed, kOperationFailed, kOperationFailed, windowActionNotCalled()};
}

} // namespace mivo
