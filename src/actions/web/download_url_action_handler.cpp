#include "actions/web/download_url_action_handler.h"

#include "actions/feedback/action_status_toasts.h"
#include "actions/files/completion_awaiter.h"
#include "actions/files/file_resource_parameter.h"
#include "actions/web/download_url_action_error.h"
#include "actions/web/download_url_file_store.h"
#include "engine/actions/rule_action_execution_error.h"
#include "engine/actions/rule_numeric_value_resolution.h"
#include "model/catalog/action_keys.h"
#include "platform/clock.h"
#include "platform/http_transfer.h"
#include "shared/user_path.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <unistd.h>

namespace mivo {

namespace {

using V = RuleLoggerLoggedValue;
using Ending = HttpTransferResult::Ending;
using Mode = DownloadStatusToastMode;

constexpr double kAutoDismissSeconds = 3.5;
constexpr qint64 kMaximumTimeout = 86'400;

struct Configuration {
    QString rawURL;
    QString destinationFolder;
    Mode mode = Mode::progressAndResult;
    RuleComponentValue timeout;
    bool stopsFlow = true;
};

Configuration decode(const RuleTypedConfiguration& configuration, const RuleComponentKey& key) {
    Configuration decoded;
    const QString* url = parameterValue(configuration, QStringLiteral("url")).asString();
    if (!url || url->trimmed().isEmpty()) {
        throw DownloadURLActionError::plain("download_url_missing_url");
    }
    decoded.rawURL = *url;
    const QString* folder = parameterValue(configuration, QStringLiteral("destinationFolder")).asString();
    if (!folder || folder->trimmed().isEmpty()) {
        throw DownloadURLActionError::plain("download_url_missing_destination_folder");
    }
    decoded.destinationFolder = *folder;
    const QString* status = parameterValue(configuration, QStringLiteral("downloadStatus")).asString();
    const std::optional<Mode> mode = status ? downloadStatusToastMode(*status) : std::nullopt;
    if (!mode) {
        throw DownloadURLActionError::plain("download_url_invalid_status");
    }
    decoded.mode = *mode;
    const RuleComponentValue* timeout = configuration.value(QStringLiteral("timeout"));
    if (!timeout) {
        throw DownloadURLActionError::plain("download_url_invalid_timeout");
    }
    decoded.timeout = *timeout;
    const RuleComponentValue& stops =
        parameterValue(configuration, QStringLiteral("stopsFlowWhenUnsuccessful"));
    if (!stops.asBoolean()) {
        throw RuleActionExecutionError::invalidParameterType(key, QStringLiteral("stopsFlowWhenUnsuccessful"),
                                                             QStringLiteral("boolean"));
    }
    decoded.stopsFlow = *stops.asBoolean();
    return decoded;
}

/// The URL as toasts show it: without a user name or password.
QString displayedURL(const QUrl& url) { return url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded); }

/// The configured text as toasts show it: without user info when it reads as a URL with one.
QString displayedConfiguredURL(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.userInfo().isEmpty() ? displayedURL(url) : text;
}

QUrl validatedURL(const QString& raw) {
    const QUrl url(raw.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        throw DownloadURLActionError::plain("download_url_invalid_url");
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        throw DownloadURLActionError::unsupportedScheme(scheme);
    }
    if (url.host().isEmpty()) {
        throw DownloadURLActionError::plain("download_url_invalid_url");
    }
    return url;
}

QCoro::Task<QString> validatedFolder(std::shared_ptr<FileSystem> files, QString raw) {
    // "~" and "~user" as every other path parameter reads them.
    const std::optional<QString> expanded = absoluteUserPath(raw);
    if (!expanded) {
        throw DownloadURLActionError::plain("download_url_destination_unavailable");
    }
    const QString path = QDir::cleanPath(*expanded);
    auto looking = files->itemAttributes(path);
    const std::optional<FileAttributes> attributes = co_await std::move(looking);
    if (!attributes || !attributes->isFolder) {
        throw DownloadURLActionError::plain("download_url_destination_unavailable");
    }
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) {
        throw DownloadURLActionError::plain("download_url_destination_not_writable");
    }
    co_return path;
}

V requestDetails(const QUrl& url, qint64 timeout) {
    return V::object({{QStringLiteral("scheme"), V::string(url.scheme())},
                      {QStringLiteral("urlLength"), V::integer(displayedURL(url).size())},
                      {QStringLiteral("hasHost"), V::boolean(!url.host().isEmpty())},
                      {QStringLiteral("timeoutSeconds"), V::integer(timeout)}});
}

V targetDetails(const QString& folder, const QString& fileName) {
    return V::object({{QStringLiteral("destinationFolderName"), V::string(QFileInfo(folder).fileName())},
                      {QStringLiteral("fileName"), V::string(fileName)},
                      {QStringLiteral("fullPathLogged"), V::boolean(false)}});
}

RuleComponentValue::Dictionary unsucceeded() {
    RuleComponentValue::Dictionary outputs;
    outputs.emplace(QStringLiteral("action.download-url.succeeded"), RuleComponentValue::boolean(false));
    return outputs;
}

RuleActionExecutionResult failedResult(const DownloadURLActionError& error, bool stopsFlow) {
    RuleLoggerErrorInfo info = RuleLoggerErrorInfo::make(error, std::nullopt);
    return {
        unsucceeded(),
        {{QStringLiteral("operation"), V::string(QStringLiteral("downloadURL"))},
         {QStringLiteral("stopsFlowWhenUnsuccessful"), V::boolean(stopsFlow)},
         {QStringLiteral("verification"),
          V::object({{QStringLiteral("status"), V::string(QStringLiteral("no_destination_file_created"))}})}},
        RuleActionOutcome::failed({QStringLiteral("url_download_failed"), {}}, std::move(info),
                                  stopsFlow ? RuleActionOutcome::FailureContinuation::stopFlow
                                            : RuleActionOutcome::FailureContinuation::continueExecution)};
}

/// The name free in `folder` for a name a response suggests; none when the look-up fails.
QCoro::Task<std::optional<QString>> freeSuggestedName(std::shared_ptr<FileSystem> files, QString folder,
                                                      QString suggested) {
    try {
        auto looking = DownloadURLFileStore::availableFileName(
            std::move(files), std::move(folder), DownloadURLFileStore::sanitizedFileName(suggested));
        co_return co_await std::move(looking);
    } catch (...) {
        co_return std::nullopt;
    }
}

/// The running toast's progress. Once the response suggests a name, the name free for it in the
/// folder is looked up once, on the file system seam, and every report from then on names it;
/// before that the reports keep the predicted name. Reports go only to a toast that shows
/// progress, and the toasts ignore them once a result is shown or the toast is gone, so one
/// that comes late (the look-up ending after the run) changes nothing.
struct ProgressToast : std::enable_shared_from_this<ProgressToast> {
    ActionStatusToasts* toasts = nullptr;
    QUuid id;
    Clock* clock = nullptr;
    Clock::Duration startedAt{};
    std::shared_ptr<FileSystem> files;
    QString folder;
    QString predicted;
    QObject* context = nullptr;
    bool lookingUp = false;
    std::optional<QString> suggestedName;
    std::optional<HttpTransferProgress> last;

    void report(HttpTransferProgress snapshot) {
        if (!toasts) {
            return;
        }
        // Kept first: the look-up may end at once and then names this report.
        last = snapshot;
        if (!snapshot.suggestedFileName.isEmpty() && !lookingUp) {
            lookingUp = true;
            QCoro::connect(freeSuggestedName(files, folder, snapshot.suggestedFileName), context,
                           [self = shared_from_this()](const std::optional<QString>& name) {
                               if (!name) {
                                   return;
                               }
                               self->suggestedName = name;
                               if (self->last) {
                                   self->apply(*self->last);
                               }
                           });
        }
        apply(snapshot);
    }

    void apply(const HttpTransferProgress& snapshot) {
        std::optional<QString> name;
        if (snapshot.suggestedFileName.isEmpty()) {
            name = predicted;
        } else if (suggestedName) {
            name = suggestedName;
        }
        const double seconds = std::chrono::duration<double>(clock->continuousNow() - startedAt).count();
        toasts->updateDownloadProgress(id, std::max<qint64>(snapshot.receivedBytes, 0),
                                       snapshot.expectedBytes,
                                       seconds > 0 ? double(snapshot.receivedBytes) / seconds : 0, name);
    }
};

struct Downloaded {
    DownloadURLFileStore::StoredFile stored;
    qint64 byteCount = 0;
    HttpTransferResult transfer;
};

/// One transfer, its checks and the move into place. Throws DownloadURLActionError or
/// CancellationError (then no file is left).
QCoro::Task<Downloaded> download(HttpTransfer& transfer, std::shared_ptr<FileSystem> files, QUrl url,
                                 QString folder, QString temporary, qint64 timeout,
                                 std::function<void(HttpTransferProgress)> progress,
                                 CancellationToken token) {
    token.throwIfCancelled();
    HttpTransfer* http = &transfer;
    std::shared_ptr<HttpTransferHandle> handle;
    CancellationRegistration registration;
    // A named awaiter: GCC 12 mishandles temporaries with captures inside co_await.
    CompletionAwaiter<HttpTransferResult> answer([&](std::function<void(HttpTransferResult)> completion) {
        handle = http->start({url, folder, std::chrono::seconds(timeout), temporary}, progress,
                             std::move(completion));
        registration = token.onCancel([handle] { handle->cancel(); });
    });
    const HttpTransferResult result = co_await answer;
    registration.reset();
    switch (result.ending) {
    case Ending::cancelled:
        throw CancellationError();
    case Ending::timedOut:
        throw DownloadURLActionError::timedOut(timeout);
    case Ending::failed:
    case Ending::writeFailed: {
        RuleLoggerErrorInfo info;
        info.type = QStringLiteral("mivo::HttpTransferError");
        info.domain = result.errorDomain;
        info.code = result.errorCode;
        info.message = downloadRequestRedactedMessage();
        throw DownloadURLActionError::requestFailed(info);
    }
    case Ending::finished:
        break;
    }
    if (result.httpStatus == 0) {
        throw DownloadURLActionError::plain("download_url_invalid_response");
    }
    if (result.httpStatus < 200 || result.httpStatus > 299 || result.temporaryPath.isEmpty()) {
        throw DownloadURLActionError::httpStatus(result.httpStatus);
    }
    // Without a suggested name, the file is named after where the body came from: the URL the
    // redirects ended at.
    const QString name =
        result.suggestedFileName.isEmpty()
            ? DownloadURLFileStore::urlFileName(result.finalURL.isEmpty() ? url : result.finalURL)
            : DownloadURLFileStore::sanitizedFileName(result.suggestedFileName);
    std::exception_ptr moveError;
    DownloadURLFileStore::StoredFile stored;
    try {
        auto moving = DownloadURLFileStore::moveDownloadedFile(files, result.temporaryPath, folder, name);
        stored = co_await std::move(moving);
    } catch (...) {
        moveError = std::current_exception();
    }
    if (moveError) {
        auto removing = files->removeTree(result.temporaryPath);
        try {
            co_await std::move(removing);
        } catch (...) {
        }
        std::rethrow_exception(moveError);
    }
    auto looking = files->entryAttributes(stored.path);
    const std::optional<FileAttributes> attributes = co_await std::move(looking);
    if (!attributes || !attributes->isRegularFile || token.isCancelled()) {
        auto removing = files->removeTree(stored.path);
        try {
            co_await std::move(removing);
        } catch (...) {
        }
        if (token.isCancelled()) {
            throw CancellationError();
        }
        throw DownloadURLActionError::plain("download_url_file_verification_failed");
    }
    co_return Downloaded{stored, attributes->size, result};
}

} // namespace

DownloadURLActionHandler::DownloadURLActionHandler(HttpTransfer& transfer, Clock& clock,
                                                   std::shared_ptr<FileSystem> files,
                                                   ActionStatusToasts* toasts)
    : m_transfer(transfer)
    , m_clock(clock)
    , m_files(std::move(files))
    , m_toasts(toasts) {}

RuleComponentKey DownloadURLActionHandler::componentKey() const {
    return RuleComponentKey(ActionKeys::webDownloadFromURL);
}

QCoro::Task<RuleActionExecutionResult> DownloadURLActionHandler::execute(RuleActionContext context) const {
    context.cancellation.throwIfCancelled();
    const Configuration configuration = decode(context.configuration, componentKey());
    const QUuid toastID = QUuid::createUuid();
    ActionStatusToasts* toasts = configuration.mode == Mode::hidden ? nullptr : m_toasts;
    const auto showToast = [&](ActionStatusDownloadContent content) {
        content.executionID = context.executionID;
        content.showsProgress = configuration.mode == Mode::progressAndResult;
        if (toasts) {
            toasts->show({toastID, std::move(content)});
        }
    };
    const auto dismissToast = [&] {
        if (m_toasts) {
            m_toasts->dismiss(toastID);
        }
    };
    const auto resultToast = [&](QString url, QString folder, QString fileName, bool showsPath,
                                 ActionStatusDownloadPhase phase) {
        ActionStatusDownloadContent content;
        content.sourceURL = std::move(url);
        content.destinationFolder = std::move(folder);
        content.fileName = std::move(fileName);
        content.showsDestinationPath = showsPath;
        content.phase = phase;
        content.autoDismiss = ActionStatusToastAutoDismiss{QUuid::createUuid(), kAutoDismissSeconds};
        showToast(std::move(content));
        if (!toasts) {
            dismissToast();
        }
    };

    qint64 timeout = 0;
    QUrl url;
    QString folder;
    std::optional<DownloadURLActionError> invalid;
    try {
        try {
            auto resolving = resolveNumericValue(configuration.timeout, context);
            timeout = co_await std::move(resolving);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            throw DownloadURLActionError::plain("download_url_invalid_timeout");
        }
        if (timeout < 1 || timeout > kMaximumTimeout) {
            throw DownloadURLActionError::plain("download_url_invalid_timeout");
        }
        url = validatedURL(configuration.rawURL);
        auto validating = validatedFolder(m_files, configuration.destinationFolder);
        folder = co_await std::move(validating);
    } catch (const DownloadURLActionError& error) {
        invalid = error;
    }
    if (invalid) {
        // Nothing of this run is on screen yet: the name comes from the configured text.
        resultToast(displayedConfiguredURL(configuration.rawURL), configuration.destinationFolder,
                    DownloadURLFileStore::fallbackFileName(configuration.rawURL), false,
                    ActionStatusDownloadFailed{});
        co_return failedResult(*invalid, configuration.stopsFlow);
    }

    auto predicting =
        DownloadURLFileStore::availableFileName(m_files, folder, DownloadURLFileStore::urlFileName(url));
    const QString predicted = co_await std::move(predicting);
    const QString shownURL = displayedURL(url);

    // The stop button ends the transfer, not the run.
    const auto stop = std::make_shared<CancellationSource>(context.cancellation);
    ActionStatusDownloadContent start;
    start.sourceURL = shownURL;
    start.destinationFolder = folder;
    start.fileName = predicted;
    start.phase = ActionStatusDownloadStarted{};
    start.stop = [weak = std::weak_ptr<CancellationSource>(stop)] {
        if (const auto source = weak.lock()) {
            source->cancel();
        }
    };
    if (configuration.mode == Mode::startAndResult) {
        start.autoDismiss = ActionStatusToastAutoDismiss{QUuid::createUuid(), kAutoDismissSeconds};
    }
    showToast(start);

    const auto progress = std::make_shared<ProgressToast>();
    progress->toasts = configuration.mode == Mode::progressAndResult ? toasts : nullptr;
    progress->id = toastID;
    progress->clock = &m_clock;
    progress->startedAt = m_clock.continuousNow();
    progress->files = m_files;
    progress->folder = folder;
    progress->predicted = predicted;
    progress->context = &m_transfer;
    const auto report = [progress](HttpTransferProgress snapshot) {
        progress->report(std::move(snapshot));
    };

    // The body's temporary file is noted before it is made, so that the start after a kill
    // removes a partial body; every end of the transfer below leaves no temporary file.
    const QString temporary = QDir(folder).filePath(
        QStringLiteral(".mivo-download-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    auto noting = m_files->noteTemporary(temporary, std::nullopt);
    const QString note = co_await std::move(noting);
    std::optional<Downloaded> downloaded;
    std::exception_ptr failure;
    try {
        auto downloading =
            download(m_transfer, m_files, url, folder, temporary, timeout, report, stop->token());
        downloaded = co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    auto forgetting = m_files->forgetTemporary(note);
    co_await std::move(forgetting);
    if (context.cancellation.isCancelled()) {
        if (downloaded) {
            auto removing = m_files->removeTree(downloaded->stored.path);
            try {
                co_await std::move(removing);
            } catch (...) {
            }
        }
        dismissToast();
        throw CancellationError();
    }
    const auto stoppedResult = [&] {
        dismissToast();
        return RuleActionExecutionResult{
            unsucceeded(),
            {{QStringLiteral("operation"), V::string(QStringLiteral("downloadURL"))},
             {QStringLiteral("request"), requestDetails(url, timeout)},
             {QStringLiteral("stopsFlowWhenUnsuccessful"), V::boolean(configuration.stopsFlow)},
             {QStringLiteral("target"), targetDetails(folder, predicted)},
             {QStringLiteral("api"), V::string(QStringLiteral("URLSessionDownloadTask.cancel"))},
             {QStringLiteral("return"),
              V::object({{QStringLiteral("status"), V::string(QStringLiteral("cancellation_requested"))}})},
             {QStringLiteral("verification"),
              V::object({{QStringLiteral("status"),
                          V::string(QStringLiteral("no_new_destination_file_created"))}})}},
            RuleActionOutcome::stopped({QStringLiteral("stopped_by_user"), {}},
                                       configuration.stopsFlow ? RuleActionOutcome::StopScope::flow
                                                               : RuleActionOutcome::StopScope::action)};
    };
    if (stop->isCancelled()) {
        if (downloaded) {
            auto removing = m_files->removeTree(downloaded->stored.path);
            try {
                co_await std::move(removing);
            } catch (...) {
            }
        }
        co_return stoppedResult();
    }
    if (failure) {
        const DownloadURLActionError error = redactedRequestError(failure);
        const std::optional<ActionStatusDownloadContent> shown =
            toasts ? toasts->shownDownload(toastID) : std::nullopt;
        // The name on screen may be the one the response suggested: the failure keeps it.
        resultToast(shownURL, folder, shown ? shown->fileName : predicted,
                    shown && shown->showsDestinationPath, ActionStatusDownloadFailed{});
        co_return failedResult(error, configuration.stopsFlow);
    }
    const QString storedName = QFileInfo(downloaded->stored.path).fileName();
    resultToast(shownURL, folder, storedName, true, ActionStatusDownloadSucceeded{});
    RuleComponentValue::Dictionary outputs;
    outputs.emplace(QStringLiteral("action.download-url.succeeded"), RuleComponentValue::boolean(true));
    outputs.emplace(QStringLiteral("action.download-url.file-path"),
                    RuleComponentValue::string(downloaded->stored.path));
    const HttpTransferResult& transfer = downloaded->transfer;
    co_return RuleActionExecutionResult{
        std::move(outputs),
        {{QStringLiteral("operation"), V::string(QStringLiteral("downloadURL"))},
         {QStringLiteral("request"), requestDetails(url, timeout)},
         {QStringLiteral("target"), targetDetails(folder, storedName)},
         {QStringLiteral("api"), V::string(QStringLiteral("URLSessionDownloadTask"))},
         {QStringLiteral("stopsFlowWhenUnsuccessful"), V::boolean(configuration.stopsFlow)},
         {QStringLiteral("return"),
          V::object({{QStringLiteral("httpStatus"), V::integer(transfer.httpStatus)},
                     {QStringLiteral("mimeType"),
                      V::string(transfer.mimeType.isEmpty() ? QStringLiteral("unknown") : transfer.mimeType)},
                     {QStringLiteral("expectedByteCount"),
                      transfer.expectedBytes ? V::integer(*transfer.expectedBytes) : V::null()},
                     {QStringLiteral("receivedByteCount"), V::integer(downloaded->byteCount)}})},
         {QStringLiteral("verification"),
          V::object(
              {{QStringLiteral("status"), V::string(QStringLiteral("file_moved_to_destination"))},
               {QStringLiteral("storedByteCount"), V::integer(downloaded->byteCount)},
               {QStringLiteral("renamedToAvoidCollision"), V::boolean(downloaded->stored.wasRenamed)}})}},
        RuleActionOutcome::succeeded({QStringLiteral("url_download_completed"), {}})};
}

} // namespace mivo
