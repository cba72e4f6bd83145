#include "actions/feedback/show_notification_action_handler.h"

#include "actions/feedback/feedback_text_parameters.h"
#include "model/catalog/action_keys.h"
#include "platform/notification_center.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

} // namespace

ShowNotificationActionError ShowNotificationActionError::authorizationUnavailable() {
    return ShowNotificationActionError(
        QStringLiteral("notification_authorization_unavailable"),
        QStringLiteral("Notifications are not allowed for Mivo."),
        ruleLoggerDetailsToJson(
            {{QStringLiteral("operation"), V::string(QStringLiteral("show_notification"))},
             {QStringLiteral("request"), V::string(QStringLiteral("not_submitted"))},
             {QStringLiteral("reason"), V::string(QStringLiteral("authorization_unavailable"))}}));
}

ShowNotificationActionError ShowNotificationActionError::serviceUnavailable() {
    return ShowNotificationActionError(
        QStringLiteral("notification_service_unavailable"),
        QStringLiteral("No notification service is running."),
        ruleLoggerDetailsToJson(
            {{QStringLiteral("operation"), V::string(QStringLiteral("show_notification"))},
             {QStringLiteral("request"), V::string(QStringLiteral("not_submitted"))},
             {QStringLiteral("reason"), V::string(QStringLiteral("service_unavailable"))}}));
}

ShowNotificationActionHandler::ShowNotificationActionHandler(NotificationCenter& center)
    : m_center(center) {}

RuleComponentKey ShowNotificationActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::feedbackShowNotification);
}

QCoro::Task<RuleActionExecutionResult>
ShowNotificationActionHandler::execute(RuleActionContext context) const {
    std::vector<RuleTextFragment> title =
        readTextCompositionParameter(context.configuration, QStringLiteral("title"), false, componentKey());
    std::vector<RuleTextFragment> content =
        readTextCompositionParameter(context.configuration, QStringLiteral("content"), true, componentKey());
    const bool sound = readBooleanParameter(context.configuration, QStringLiteral("sound"), componentKey());
    const CancellationToken cancellation = context.cancellation;
    auto resolvingTitle = resolveFeedbackText(std::move(title), context);
    const QString titleText = co_await std::move(resolvingTitle);
    auto resolvingBody = resolveFeedbackText(std::move(content), context);
    const QString body = co_await std::move(resolvingBody);

    auto asking = m_center.isAvailable();
    if (!co_await std::move(asking)) {
        if (m_center.unavailability() == NotificationCenter::Unavailability::noService) {
            throw ShowNotificationActionError::serviceUnavailable();
        }
        throw ShowNotificationActionError::authorizationUnavailable();
    }
    NotificationRequest request{titleText, body, sound};
    auto posting = m_center.post(std::move(request), cancellation);
    co_await std::move(posting);

    RuleLoggerDetails details{
        {QStringLiteral("operation"), V::string(QStringLiteral("show_notification"))},
        {QStringLiteral("titleLength"), V::number(double(graphemeCount(titleText)))},
        {QStringLiteral("contentLength"), V::number(double(graphemeCount(body)))},
        {QStringLiteral("sound"), V::boolean(sound)},
        {QStringLiteral("request"), V::string(QStringLiteral("submitted"))},
        {QStringLiteral("verification"), V::string(QStringLiteral("system_managed"))},
    };
    co_return RuleActionExecutionResult{
        {}, std::move(details), RuleActionOutcome::succeeded({QStringLiteral("notification_submitted"), {}})};
}

} // namespace mivo
