#include "actions/web/open_url_action_handler.h"

#include "actions/files/file_resource_parameter.h"
#include "actions/files/workspace_item_requests.h"
#include "engine/actions/rule_action_execution_error.h"
#include "model/catalog/action_keys.h"
#include "model/definitions/parameter_requirements.h"

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

V verification(const char* status) {
    return V::object(
        {{QStringLiteral("status"), V::string(QString::fromLatin1(status))},
         {QStringLiteral("finalURLPresentation"), V::string(QStringLiteral("not_verifiable"))},
         {QStringLiteral("applicationPresentation"), V::string(QStringLiteral("application_managed"))}});
}

V applicationPresentation(const RuleApplicationReference& openWith, bool isDefault,
                          std::optional<bool> resolved,
                          const std::optional<DefaultApplication>& handler = std::nullopt) {
    if (isDefault) {
        return V::object(
            {{QStringLiteral("mode"), V::string(QStringLiteral("default"))},
             {QStringLiteral("applicationName"), V::string(handler ? handler->name : QString())},
             {QStringLiteral("bundleID"), V::string(handler ? handler->bundleIdentifier : QString())}});
    }
    return V::object({{QStringLiteral("mode"), V::string(QStringLiteral("selectedApplication"))},
                      {QStringLiteral("applicationName"), V::string(openWith.name.value_or(QString()))},
                      {QStringLiteral("bundleID"), V::string(openWith.bundleIdentifier.value_or(QString()))},
                      {QStringLiteral("resolved"), V::boolean(resolved.value_or(false))}});
}

} // namespace

OpenURLActionHandler::OpenURLActionHandler(Workspace& workspace, Clock& clock)
    : m_workspace(workspace)
    , m_clock(clock) {}

RuleComponentKey OpenURLActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::webOpenURL);
}

QCoro::Task<RuleActionExecutionResult> OpenURLActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentKey key = componentKey();
    const QString* text = parameterValue(context.configuration, QStringLiteral("url")).asString();
    if (!text) {
        throw RuleActionExecutionError::missingRequiredParameter(key, QStringLiteral("url"));
    }
    const QString trimmed = text->trimmed();
    RuleApplicationReference openWith{QStringLiteral("Default Application"),
                                      openURLDefaultApplicationBundleIdentifier(), std::nullopt};
    if (const RuleApplicationReference* chosen =
            parameterValue(context.configuration, QStringLiteral("openWith")).asApplication()) {
        if (!chosen->isSpecified()) {
            throw RuleActionExecutionError::missingRequiredParameter(key, QStringLiteral("openWith"));
        }
        openWith = *chosen;
    }
    const bool isDefault = openWith.bundleIdentifier == openURLDefaultApplicationBundleIdentifier();
    const QString mechanism = m_workspace.itemRequestName(WorkspaceItemRequest::mechanism);
    const auto detailsFor = [&](V request) -> RuleLoggerDetails {
        return {
            {QStringLiteral("operation"), V::string(QStringLiteral("openURL"))},
            {QStringLiteral("request"), std::move(request)},
            {QStringLiteral("target"), applicationPresentation(openWith, isDefault, false)},
            {QStringLiteral("mechanism"), V::string(mechanism)},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"), verification("pending")},
        };
    };
    const V openWithText =
        V::string(isDefault ? QStringLiteral("default") : QStringLiteral("selectedApplication"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        throw WorkspaceItemActionError(
            QStringLiteral("open_url_invalid_url"),
            detailsFor(V::object({{QStringLiteral("urlLength"), V::integer(trimmed.size())},
                                  {QStringLiteral("openWith"), openWithText}})));
    }
    const QString absolute = url.toString(QUrl::FullyEncoded);
    RuleLoggerDetails details = detailsFor(V::object({
        {QStringLiteral("openWith"), openWithText},
        {QStringLiteral("scheme"), V::string(url.scheme())},
        {QStringLiteral("urlLength"), V::integer(absolute.size())},
        {QStringLiteral("hasHost"), V::boolean(!url.host().isEmpty())},
        {QStringLiteral("hasQuery"), V::boolean(url.hasQuery())},
        {QStringLiteral("hasFragment"), V::boolean(url.hasFragment())},
    }));
    const CancellationToken token = context.cancellation;
    WorkspaceRequestRecord record;
    if (isDefault) {
        auto finding = findDefaultApplication(m_workspace, url);
        const std::optional<DefaultApplication> handler = co_await std::move(finding);
        if (!handler) {
            throw WorkspaceItemActionError(QStringLiteral("open_url_default_handler_unavailable"), details);
        }
        details.insert_or_assign(QStringLiteral("target"),
                                 applicationPresentation(openWith, true, std::nullopt, handler));
        auto opening = openWithDefault(m_workspace, url);
        record = co_await std::move(opening);
    } else {
        const std::optional<QString> path = existingApplicationPath(m_workspace, m_clock, openWith);
        if (!path) {
            throw WorkspaceItemActionError(QStringLiteral("open_url_application_unavailable"), details);
        }
        details.insert_or_assign(QStringLiteral("target"), applicationPresentation(openWith, false, true));
        auto opening = openWithApplication(
            m_workspace, m_clock, *path, url,
            QStringLiteral(
                "NSWorkspace rejected the URL open request, and the source message was redacted because it "
                "may contain the configured URL."),
            token);
        record = co_await std::move(opening);
    }
    record.applyTo(details, QStringLiteral("request_accepted"), QStringLiteral("request_rejected"));
    if (!record.accepted) {
        throw WorkspaceItemActionError(QStringLiteral("open_url_request_rejected"), details);
    }
    token.throwIfCancelled();
    co_return RuleActionExecutionResult{
        {},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("url_open_request_accepted"), {}})};
}

} // namespace mivo
