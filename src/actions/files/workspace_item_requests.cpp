#include "actions/files/workspace_item_requests.h"

#include "actions/files/completion_awaiter.h"
#include "engine/applications/rule_application_runtime_support.h"
#include "shared/file_names.h"
#include "shared/rule_workspace_open_waiter.h"

#include <QFileInfo>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;

// A workspace answer carries only a text, which may name the item: it is logged under one
// fixed domain and code.
const QString kWorkspaceErrorDomain = QStringLiteral("mivo.workspace");
constexpr qint64 kWorkspaceErrorCode = 1;

} // namespace

namespace {

/// The sentence of a failure about the item itself, none for the others.
std::optional<QString> itemSentence(const QString& stableCode) {
    if (stableCode == u"open_file_resource_unavailable" ||
        stableCode == u"reveal_file_resource_unavailable") {
        return QStringLiteral("The file or folder could not be found.");
    }
    if (stableCode == u"open_file_request_rejected") {
        return QStringLiteral("The file or folder could not be opened.");
    }
    if (stableCode == u"open_file_default_handler_unavailable") {
        return QStringLiteral("No application is set to open this item.");
    }
    if (stableCode == u"reveal_file_request_failed") {
        return QStringLiteral("The file manager could not show the item.");
    }
    return std::nullopt;
}

QString messageOf(const QString& stableCode, const std::optional<QString>& path) {
    const std::optional<QString> sentence = path ? itemSentence(stableCode) : std::nullopt;
    return sentence ? sentenceNamingPath(*sentence, path) : stableCode;
}

} // namespace

WorkspaceItemActionError::WorkspaceItemActionError(QString stableCode, RuleLoggerDetails details,
                                                   const std::optional<QString>& path)
    : RuleCodedError(stableCode, messageOf(stableCode, path), ruleLoggerDetailsToJson(details))
    , m_details(std::move(details)) {}

void WorkspaceRequestRecord::applyTo(RuleLoggerDetails& details, const QString& acceptedStatus,
                                     const QString& rejectedStatus) const {
    details.insert_or_assign(QStringLiteral("apiCalled"), V::boolean(true));
    details.insert_or_assign(QStringLiteral("apiReturned"), apiReturned);
    V::Object verification;
    if (const V::Object* current = details[QStringLiteral("verification")].asObject()) {
        verification = *current;
    }
    verification.insert_or_assign(QStringLiteral("status"),
                                  V::string(accepted ? acceptedStatus : rejectedStatus));
    details.insert_or_assign(QStringLiteral("verification"), V::object(std::move(verification)));
    appendAPILogLine(api, detail, details);
}

RuleLoggerLoggedValue fileResourceLogDescription(const RuleResolvedFileResource* resource,
                                                 RuleFileResourceSource configuredSource) {
    if (!resource) {
        return V::object({{QStringLiteral("resolved"), V::boolean(false)},
                          {QStringLiteral("source"), V::string(rawValue(configuredSource))}});
    }
    const QString name = QFileInfo(resource->path()).fileName();
    return V::object({
        {QStringLiteral("resolved"), V::boolean(true)},
        {QStringLiteral("source"), V::string(resource->source)},
        {QStringLiteral("kind"), V::string(rawValue(resource->kind))},
        {QStringLiteral("nameLength"), V::integer(name.size())},
        {QStringLiteral("hasExtension"), V::boolean(!pathExtension(name).isEmpty())},
    });
}

std::optional<QString> existingApplicationPath(Workspace& workspace, Clock& clock,
                                               const RuleApplicationReference& reference) {
    if (!reference.isSpecified()) {
        return std::nullopt;
    }
    const std::optional<QString> path =
        RuleApplicationRuntimeSupport(workspace, clock).applicationURL(reference);
    if (!path || path->isEmpty() || !QFileInfo::exists(*path)) {
        return std::nullopt;
    }
    return path;
}

QCoro::Task<WorkspaceRequestRecord> openWithApplication(Workspace& workspace, Clock& clock,
                                                        QString applicationPath, QUrl item,
                                                        QString redactedMessage, CancellationToken token) {
    Workspace* target = &workspace;
    auto waiting = RuleWorkspaceOpenWaiter::wait(
        [target, applicationPath, item](WorkspaceOpenCompletion completion) {
            target->openItems(applicationPath, {item}, std::move(completion));
        },
        clock, token);
    const RuleWorkspaceOpenResult result = co_await std::move(waiting);
    if (!result.application && result.error && result.error->code() == u"workspace_open_timeout") {
        throw RuleWorkspaceOpenTimeout();
    }
    V error = V::null();
    QString detail = QStringLiteral("nil");
    if (result.error) {
        error = V::object({
            {QStringLiteral("type"), V::string(QStringLiteral("mivo::WorkspaceOpenError"))},
            {QStringLiteral("domain"), V::string(kWorkspaceErrorDomain)},
            {QStringLiteral("code"), V::integer(kWorkspaceErrorCode)},
            {QStringLiteral("message"), V::string(redactedMessage)},
            {QStringLiteral("details"),
             V::object({{QStringLiteral("sourceMessageRedacted"), V::boolean(true)}})},
        });
        detail = QStringLiteral("error: domain=%1 code=%2 message=redacted")
                     .arg(kWorkspaceErrorDomain)
                     .arg(kWorkspaceErrorCode);
    } else if (result.application) {
        detail = QStringLiteral("pid=%1").arg(result.application->processID);
    }
    WorkspaceRequestRecord record;
    record.accepted = result.application && !result.error;
    record.apiReturned = V::object({
        {QStringLiteral("api"),
         V::string(workspace.itemRequestName(WorkspaceItemRequest::openWithApplication))},
        {QStringLiteral("returnedApplication"), V::boolean(result.application.has_value())},
        {QStringLiteral("processID"),
         result.application ? V::integer(result.application->processID) : V::null()},
        {QStringLiteral("error"), error},
    });
    record.api = workspace.itemRequestName(WorkspaceItemRequest::openWithApplicationLine);
    record.detail = detail;
    co_return record;
}

QCoro::Task<std::optional<DefaultApplication>> findDefaultApplication(Workspace& workspace, QUrl item) {
    Workspace* target = &workspace;
    // A named awaiter: GCC 12 mishandles temporaries with captures inside co_await.
    CompletionAwaiter<std::optional<DefaultApplication>> answer(
        [target, item](std::function<void(std::optional<DefaultApplication>)> completion) {
            target->defaultApplication(item, std::move(completion));
        });
    co_return co_await answer;
}

QCoro::Task<WorkspaceRequestRecord> openWithDefault(Workspace& workspace, QUrl item) {
    Workspace* target = &workspace;
    CompletionAwaiter<bool> answer([target, item](std::function<void(bool)> completion) {
        target->openWithDefault(item, std::move(completion));
    });
    const bool accepted = co_await answer;
    const QString api = workspace.itemRequestName(WorkspaceItemRequest::openWithDefault);
    co_return WorkspaceRequestRecord{accepted,
                                     V::object({{QStringLiteral("api"), V::string(api)},
                                                {QStringLiteral("accepted"), V::boolean(accepted)}}),
                                     api, accepted ? QStringLiteral("true") : QStringLiteral("false")};
}

QCoro::Task<WorkspaceRequestRecord> revealInFileManager(Workspace& workspace, QString path) {
    Workspace* target = &workspace;
    CompletionAwaiter<WorkspaceRevealReply> answer(
        [target, path](std::function<void(WorkspaceRevealReply)> completion) {
            target->revealItem(path, std::move(completion));
        });
    const WorkspaceRevealReply reply = co_await answer;
    const QString api = workspace.itemRequestName(reply.request);
    const QString returned = reply.taken ? QStringLiteral("void") : QStringLiteral("failed");
    co_return WorkspaceRequestRecord{
        reply.taken,
        V::object({{QStringLiteral("api"), V::string(api)}, {QStringLiteral("return"), V::string(returned)}}),
        api, returned};
}

} // namespace mivo
