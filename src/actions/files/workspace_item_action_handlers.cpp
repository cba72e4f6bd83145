#include "actions/files/workspace_item_action_handlers.h"

#include "actions/files/file_resource_parameter.h"
#include "actions/files/workspace_item_requests.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_action_variable_resolver.h"
#include "model/catalog/action_keys.h"
#include "model/configurations/rule_open_application_configuration.h"
#include "model/definitions/parameter_requirements.h"

#include <QSet>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Kind = RuleResolvedFileResource::Kind;

V status(const QString& text, std::initializer_list<std::pair<const char*, const char*>> more) {
    V::Object object{{QStringLiteral("status"), V::string(text)}};
    for (const auto& [key, value] : more) {
        object.emplace(QString::fromLatin1(key), V::string(QString::fromLatin1(value)));
    }
    return V::object(std::move(object));
}

/// The item, or the action's error for an item that names nothing; every other resolution
/// error passes unchanged.
QCoro::Task<RuleResolvedFileResource> resolveItem(RuleFileResourceConfiguration configuration,
                                                  std::optional<RuleActionVariableResolver> resolver,
                                                  CancellationToken token, QString codePrefix,
                                                  std::function<RuleLoggerDetails()> unresolvedDetails) {
    std::optional<RuleFileResourceResolutionError> unresolved;
    std::optional<RuleResolvedFileResource> resolved;
    try {
        auto resolving =
            RuleResolvedFileResource::resolve(configuration, std::move(resolver), std::nullopt, token);
        resolved = co_await std::move(resolving);
    } catch (const RuleFileResourceResolutionError& error) {
        if (error.kind() == RuleFileResourceResolutionError::Case::resourceTypeMismatch) {
            throw;
        }
        unresolved = error;
    }
    if (unresolved) {
        throw WorkspaceItemActionError(
            codePrefix + (unresolved->kind() == RuleFileResourceResolutionError::Case::resourceUnavailable
                              ? QStringLiteral("resource_unavailable")
                              : QStringLiteral("resource_variable_unavailable")),
            unresolvedDetails(), unresolved->path());
    }
    co_return std::move(*resolved);
}

/// The application a run opens with: a reference and its mode, or none for the default.
struct ResolvedApplication {
    std::optional<RuleApplicationReference> reference;
    QString mode; // "selected", "variable" or "default"
};

V targetDescription(const ResolvedApplication& application, std::optional<bool> resolved,
                    const std::optional<DefaultApplication>& handler = std::nullopt) {
    if (!application.reference) {
        return V::object(
            {{QStringLiteral("mode"), V::string(QStringLiteral("default"))},
             {QStringLiteral("applicationName"), V::string(handler ? handler->name : QString())},
             {QStringLiteral("bundleID"), V::string(handler ? handler->bundleIdentifier : QString())}});
    }
    return V::object(
        {{QStringLiteral("mode"), V::string(application.mode)},
         {QStringLiteral("applicationName"), V::string(application.reference->name.value_or(QString()))},
         {QStringLiteral("bundleID"), V::string(application.reference->bundleIdentifier.value_or(QString()))},
         {QStringLiteral("resolved"), V::boolean(resolved.value_or(false))}});
}

V unresolvedTarget(const char* mode) {
    return V::object({{QStringLiteral("resolved"), V::boolean(false)},
                      {QStringLiteral("mode"), V::string(QString::fromLatin1(mode))}});
}

RuleLoggerDetails openDetails(V resource, V target, const QString& mechanism) {
    return {
        {QStringLiteral("operation"), V::string(QStringLiteral("openFileOrFolder"))},
        {QStringLiteral("resource"), std::move(resource)},
        {QStringLiteral("target"), std::move(target)},
        {QStringLiteral("mechanism"), V::string(mechanism)},
        {QStringLiteral("apiCalled"), V::boolean(false)},
        {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
        {QStringLiteral("verification"),
         status(QStringLiteral("pending"),
                {{"resourcePresentation", "application_managed"}, {"finalPresentation", "not_verifiable"}})},
    };
}

} // namespace

OpenFileOrFolderActionHandler::OpenFileOrFolderActionHandler(Workspace& workspace, Clock& clock)
    : m_workspace(workspace)
    , m_clock(clock) {}

RuleComponentKey OpenFileOrFolderActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::fileOpen);
}

QCoro::Task<RuleActionExecutionResult>
OpenFileOrFolderActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleComponentKey key = componentKey();
    const RuleFileResourceConfiguration item =
        decodeFileResource(context.configuration, QStringLiteral("fileOrFolder"), key);
    const RuleOpenApplicationConfiguration openWith = RuleOpenApplicationConfiguration::fromComponentValue(
        parameterValue(context.configuration, QStringLiteral("openWith")));
    if (!openWith.isConfigured()) {
        throw RuleActionExecutionError::missingRequiredParameter(key, QStringLiteral("openWith"));
    }
    QSet<RuleVariableReference> references;
    if (item.source == RuleFileResourceSource::variable && item.variable) {
        references.insert(*item.variable);
    }
    const bool applicationFromVariable = openWith.source == RuleOpenApplicationSource::variable;
    if (applicationFromVariable && openWith.variable) {
        references.insert(*openWith.variable);
    }
    std::optional<RuleActionVariableResolver> resolver;
    if (!references.isEmpty()) {
        resolver = RuleActionVariableResolver::make(context, references);
    }
    const QString mechanism = m_workspace.itemRequestName(WorkspaceItemRequest::mechanism);
    const CancellationToken token = context.cancellation;
    auto resolving = resolveItem(item, resolver, token, QStringLiteral("open_file_"), [&] {
        return openDetails(fileResourceLogDescription(nullptr, item.source), unresolvedTarget("unknown"),
                           mechanism);
    });
    const RuleResolvedFileResource resource = co_await std::move(resolving);
    const V resourceDescription = fileResourceLogDescription(&resource, item.source);

    ResolvedApplication application{std::nullopt, QStringLiteral("default")};
    if (openWith.source == RuleOpenApplicationSource::selectedApplication) {
        application = {openWith.application, QStringLiteral("selected")};
    } else if (applicationFromVariable) {
        std::optional<RuleComponentValue> value;
        if (resolver && openWith.variable && resolver->availableVariable(*openWith.variable)) {
            auto reading = resolver->value(*openWith.variable);
            value = co_await std::move(reading);
        }
        const RuleApplicationReference* reference = value ? value->asApplication() : nullptr;
        if (!reference || !reference->isSpecified() ||
            reference->bundleIdentifier == openURLDefaultApplicationBundleIdentifier()) {
            throw WorkspaceItemActionError(
                QStringLiteral("open_file_application_variable_unavailable"),
                openDetails(resourceDescription, unresolvedTarget("variable"), mechanism));
        }
        application = {*reference, QStringLiteral("variable")};
    }
    token.throwIfCancelled();
    RuleLoggerDetails details =
        openDetails(resourceDescription, targetDescription(application, false), mechanism);
    details.insert_or_assign(
        QStringLiteral("request"),
        V::object({{QStringLiteral("operation"), V::string(QStringLiteral("openFileOrFolder"))},
                   {QStringLiteral("resourceKind"), V::string(rawValue(resource.kind))},
                   {QStringLiteral("openWith"), V::string(application.mode)}}));
    WorkspaceRequestRecord record;
    if (application.reference) {
        const std::optional<QString> path =
            existingApplicationPath(m_workspace, m_clock, *application.reference);
        if (!path) {
            throw WorkspaceItemActionError(QStringLiteral("open_file_application_unavailable"), details);
        }
        details.insert_or_assign(QStringLiteral("target"), targetDescription(application, true));
        auto opening = openWithApplication(
            m_workspace, m_clock, *path, resource.url,
            QStringLiteral("The open request failed. Original source messages may contain a file path."),
            token);
        record = co_await std::move(opening);
    } else {
        auto finding = findDefaultApplication(m_workspace, resource.url);
        const std::optional<DefaultApplication> handler = co_await std::move(finding);
        if (!handler) {
            throw WorkspaceItemActionError(QStringLiteral("open_file_default_handler_unavailable"), details,
                                           resource.path());
        }
        details.insert_or_assign(QStringLiteral("target"),
                                 targetDescription(application, std::nullopt, handler));
        auto opening = openWithDefault(m_workspace, resource.url);
        record = co_await std::move(opening);
    }
    record.applyTo(details, QStringLiteral("request_accepted"), QStringLiteral("request_rejected"));
    if (!record.accepted) {
        throw WorkspaceItemActionError(QStringLiteral("open_file_request_rejected"), details,
                                       resource.path());
    }
    token.throwIfCancelled();
    co_return RuleActionExecutionResult{
        {},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("file_open_request_accepted"), {}})};
}

RevealFileOrFolderActionHandler::RevealFileOrFolderActionHandler(Workspace& workspace)
    : m_workspace(workspace) {}

RuleComponentKey RevealFileOrFolderActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::fileReveal);
}

QCoro::Task<RuleActionExecutionResult>
RevealFileOrFolderActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const RuleFileResourceConfiguration item =
        decodeFileResource(context.configuration, QStringLiteral("fileOrFolder"), componentKey());
    std::optional<RuleActionVariableResolver> resolver;
    if (item.source == RuleFileResourceSource::variable && item.variable) {
        resolver = RuleActionVariableResolver::make(context, {*item.variable});
    }
    const auto detailsWith = [this](V resource) -> RuleLoggerDetails {
        return {
            {QStringLiteral("operation"), V::string(QStringLiteral("revealFileOrFolderInFinder"))},
            {QStringLiteral("resource"), std::move(resource)},
            {QStringLiteral("target"),
             V::object({{QStringLiteral("applicationName"),
                         V::string(m_workspace.itemRequestName(WorkspaceItemRequest::fileManagerName))},
                        {QStringLiteral("bundleID"), V::string(m_workspace.itemRequestName(
                                                         WorkspaceItemRequest::fileManagerIdentifier))}})},
            {QStringLiteral("mechanism"),
             V::string(m_workspace.itemRequestName(WorkspaceItemRequest::mechanism))},
            {QStringLiteral("apiCalled"), V::boolean(false)},
            {QStringLiteral("apiReturned"), V::string(QStringLiteral("not_called"))},
            {QStringLiteral("verification"),
             status(QStringLiteral("pending"), {{"finderSelection", "not_verifiable"}})},
        };
    };
    const CancellationToken token = context.cancellation;
    auto resolving = resolveItem(item, std::move(resolver), token, QStringLiteral("reveal_file_"), [&] {
        return detailsWith(fileResourceLogDescription(nullptr, item.source));
    });
    const RuleResolvedFileResource resource = co_await std::move(resolving);
    token.throwIfCancelled();
    RuleLoggerDetails details = detailsWith(fileResourceLogDescription(&resource, item.source));
    details.insert_or_assign(
        QStringLiteral("request"),
        V::object({{QStringLiteral("operation"), V::string(QStringLiteral("revealFileOrFolderInFinder"))},
                   {QStringLiteral("resourceKind"), V::string(rawValue(resource.kind))}}));
    auto revealing = revealInFileManager(m_workspace, resource.path());
    const WorkspaceRequestRecord record = co_await std::move(revealing);
    record.applyTo(details, QStringLiteral("request_issued"), QStringLiteral("request_failed"));
    if (!record.accepted) {
        throw WorkspaceItemActionError(QStringLiteral("reveal_file_request_failed"), details,
                                       resource.path());
    }
    token.throwIfCancelled();
    co_return RuleActionExecutionResult{
        {},
        std::move(details),
        RuleActionOutcome::succeeded({QStringLiteral("file_reveal_request_issued"), {}})};
}

} // namespace mivo
