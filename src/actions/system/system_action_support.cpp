#include "actions/system/system_action_support.h"

namespace mivo {

RuleActionExecutionResult systemActionSucceeded(RuleLoggerDetails details, const QString& reasonCode) {
    return {{}, std::move(details), RuleActionOutcome::succeeded(RuleLoggerReason{reasonCode})};
}

QString systemAnswerStatusText(SystemRequestAnswer::Status status) {
    switch (status) {
    case SystemRequestAnswer::Status::accepted:
        return QStringLiteral("accepted");
    case SystemRequestAnswer::Status::refused:
        return QStringLiteral("refused");
    case SystemRequestAnswer::Status::unavailable:
        return QStringLiteral("unavailable");
    case SystemRequestAnswer::Status::unsupported:
        return QStringLiteral("unsupported");
    }
    return QStringLiteral("unavailable");
}

RuleLoggerLoggedValue systemAnswerLogObject(const QString& api, const SystemRequestAnswer& answer,
                                            const RuleLoggerLoggedValue& successText) {
    using V = RuleLoggerLoggedValue;
    V::Object object{{QStringLiteral("api"), V::string(api)}};
    if (answer.isAccepted()) {
        object.emplace(QStringLiteral("returned"), successText);
        return V::object(std::move(object));
    }
    object.emplace(QStringLiteral("returned"), V::boolean(false));
    object.emplace(QStringLiteral("status"), V::string(systemAnswerStatusText(answer.status)));
    object.emplace(QStringLiteral("error"),
                   answer.errorName.isEmpty() ? V::null() : V::string(answer.errorName));
    object.emplace(QStringLiteral("message"),
                   answer.errorMessage.isEmpty() ? V::null() : V::string(answer.errorMessage));
    return V::object(std::move(object));
}

QString systemAnswerLogLine(const SystemRequestAnswer& answer, const QString& successText) {
    if (answer.isAccepted()) {
        return successText;
    }
    return QStringLiteral("error: ") +
           (answer.errorName.isEmpty() ? systemAnswerStatusText(answer.status) : answer.errorName);
}

void mergeLogDetails(RuleLoggerDetails& details, const RuleLoggerDetails& returned) {
    for (const auto& [key, value] : returned) {
        details.insert_or_assign(key, value);
    }
}

} // namespace mivo
