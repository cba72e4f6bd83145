#include "download_test_support.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_http_transfer.h"
#include "platform/sim/simulated_script_host.h"

#include <QJsonDocument>

namespace mivo {
namespace {

using namespace test;
using Response = SimulatedHttpTransfer::Response;

class DownloadURLActionTest : public ::testing::Test {
public:
    SimulatedClock clock;
    SimulatedHttpTransfer http{clock};
    RuleComponentCatalog catalog{{}, clock};
    CancellationSource cancellation;
    QTemporaryDir dir;
    RecordingToasts toasts;
    SimulatedScriptHost scripts{clock};
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>(
        std::make_shared<LocalFileSystem>(std::make_shared<RuleActionProcessRunner>(clock, scripts)));
    DownloadURLActionHandler handler{http, clock, files, &toasts};

    /// Runs the download; the simulated clock moves on by `advance` once the transfer started.
    FilesystemRunEnd download(RuleComponentValue::Dictionary values,
                              std::chrono::seconds advance = std::chrono::seconds(0),
                              std::function<void()> whileRunning = {}) {
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{std::move(values)};
        context.cancellation = cancellation.token();
        const qsizetype requests = http.requests().size();
        TaskProbe<RuleActionExecutionResult> running(handler.execute(std::move(context)));
        test::detail::spinUntil([&] { return running.done() || http.requests().size() > requests; }, 5000ms);
        if (whileRunning) {
            whileRunning();
        }
        clock.advance(advance);
        EXPECT_TRUE(test::detail::spinUntil([&] { return running.done(); }, 5000ms));
        FilesystemRunEnd end;
        if (running.threw<CancellationError>()) {
            end.cancelled = true;
        } else if (running.failed()) {
            end.code = QStringLiteral("thrown"); // configuration errors: see runHandler
        } else {
            end.result = running.value();
        }
        return end;
    }

    QUrl url(const char* text) const { return QUrl(QString::fromLatin1(text)); }
};

TEST_F(DownloadURLActionTest, AStoredFileTakesTheCleanedSuggestedName) {
    http.setResponse(url("https://example.org/files/report.pdf"),
                     Response{200, "body", QStringLiteral("application/pdf"), QStringLiteral("a/b:c"), 4});
    const FilesystemRunEnd end =
        download(downloadValues(QStringLiteral(" https://example.org/files/report.pdf "), dir.path()));
    ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
    EXPECT_EQ(end.result->outcome.reason().code, QStringLiteral("url_download_completed"));
    EXPECT_EQ(end.result->outputs.at(QStringLiteral("action.download-url.file-path")),
              RuleComponentValue::string(dir.filePath(QStringLiteral("b-c"))));
    EXPECT_EQ(folderNames(dir.path()), QStringList{QStringLiteral("b-c")});
    const RuleLoggerDetails& details = end.result->logDetails;
    EXPECT_EQ(loggedAt(details, QStringLiteral("return.httpStatus")), V::integer(200));
    EXPECT_EQ(loggedAt(details, QStringLiteral("return.mimeType")),
              V::string(QStringLiteral("application/pdf")));
    EXPECT_EQ(loggedAt(details, QStringLiteral("verification.storedByteCount")), V::integer(4));
    EXPECT_EQ(toasts.download(0).fileName, QStringLiteral("report.pdf"));
    EXPECT_TRUE(std::holds_alternative<ActionStatusDownloadSucceeded>(toasts.download(1).phase));
    EXPECT_EQ(toasts.download(1).fileName, QStringLiteral("b-c"));

    // The same name again is numbered.
    const FilesystemRunEnd second =
        download(downloadValues(QStringLiteral("https://example.org/files/report.pdf"), dir.path()));
    ASSERT_TRUE(second.result);
    EXPECT_EQ(loggedAt(second.result->logDetails, QStringLiteral("verification.renamedToAvoidCollision")),
              V::boolean(true));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("b-c (1)"))));
}

TEST_F(DownloadURLActionTest, UnsuccessfulTransfersAreFailedResultsAndLeaveNoFile) {
    http.setResponse(url("https://example.org/missing"), Response{404, "not here"});
    http.setResponse(url("https://example.org/stalls"), Response{.stalls = true});
    http.setResponse(url("https://example.org/full"), Response{.body = "partial", .writeError = ENOSPC});
    struct Case {
        const char* url;
        std::chrono::seconds advance;
        const char* code;
        const char* message;
    };
    const std::vector<Case> cases{
        {"https://example.org/missing", 0s, "download_url_http_failure",
         "The server returned HTTP status 404."},
        {"https://example.org/stalls", 2s, "download_url_timed_out",
         "The download timed out after 2 seconds."},
        {"https://example.org/full", 0s, "download_url_request_failed", "The download request failed."},
        {"ftp://example.org/f", 0s, "download_url_unsupported_scheme",
         "The ftp URL scheme cannot be downloaded. Use HTTP or HTTPS."},
        {"https:///nohost", 0s, "download_url_invalid_url", "The download URL is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const FilesystemRunEnd end =
            download(downloadValues(QString::fromLatin1(c.url), dir.path(), 2), c.advance);
        ASSERT_TRUE(end.result) << end.code.value_or(QString()).toStdString();
        const RuleActionOutcome& outcome = end.result->outcome;
        EXPECT_EQ(outcome.reason().code, QStringLiteral("url_download_failed"));
        EXPECT_EQ(outcome.continuation(), RuleActionOutcome::FailureContinuation::stopFlow);
        ASSERT_TRUE(outcome.error());
        EXPECT_EQ(outcome.error()->stableCode, QString::fromLatin1(c.code));
        EXPECT_EQ(outcome.error()->message, QString::fromLatin1(c.message));
        EXPECT_EQ(end.result->outputs.count(QStringLiteral("action.download-url.file-path")), 0u);
        EXPECT_TRUE(folderNames(dir.path()).isEmpty()) << folderNames(dir.path()).join(u' ').toStdString();
        EXPECT_TRUE(std::holds_alternative<ActionStatusDownloadFailed>(
            toasts.download(toasts.shown.size() - 1).phase));
    }
    const FilesystemRunEnd continuing = download(
        downloadValues(QStringLiteral("https://example.org/missing"), dir.path(), 60, "hidden", false));
    EXPECT_EQ(continuing.result->outcome.continuation(),
              RuleActionOutcome::FailureContinuation::continueExecution);
}

TEST_F(DownloadURLActionTest, ConfigurationErrorsAreThrownAndBadValuesFail) {
    auto values = downloadValues(QStringLiteral("https://example.org/f"), dir.path());
    values.erase(QStringLiteral("timeout"));
    EXPECT_EQ(runHandler(*this, handler, values).code, QStringLiteral("download_url_invalid_timeout"));
    EXPECT_EQ(runHandler(*this, handler,
                         downloadValues(QStringLiteral("https://example.org/f"), dir.path(), 60, "Hidden"))
                  .code,
              QStringLiteral("download_url_invalid_status"));
    EXPECT_EQ(runHandler(*this, handler, downloadValues(QStringLiteral("  "), dir.path())).code,
              QStringLiteral("download_url_missing_url"));
    for (const RuleComponentValue& timeout :
         {RuleComponentValue::integer(0), RuleComponentValue::integer(86401),
          RuleComponentValue::number(1.5)}) {
        auto invalid = downloadValues(QStringLiteral("https://example.org/f"), dir.path());
        invalid.insert_or_assign(QStringLiteral("timeout"), timeout);
        const FilesystemRunEnd end = download(std::move(invalid));
        ASSERT_TRUE(end.result);
        EXPECT_EQ(end.result->outcome.error()->stableCode, QStringLiteral("download_url_invalid_timeout"));
    }
    QFile(dir.filePath(QStringLiteral("plain"))).open(QIODevice::WriteOnly);
    const FilesystemRunEnd notFolder = download(
        downloadValues(QStringLiteral("https://example.org/f"), dir.filePath(QStringLiteral("plain"))));
    EXPECT_EQ(notFolder.result->outcome.error()->stableCode,
              QStringLiteral("download_url_destination_unavailable"));
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(DownloadURLActionTest, AStopFromTheToastOrACancelledRunLeavesNothing) {
    http.setResponse(url("https://example.org/slow"), Response{.stalls = true});
    const FilesystemRunEnd stopped =
        download(downloadValues(QStringLiteral("https://example.org/slow"), dir.path()), 0s,
                 [&] { toasts.download(0).stop(); });
    ASSERT_TRUE(stopped.result);
    EXPECT_EQ(stopped.result->outcome.reason().code, QStringLiteral("stopped_by_user"));
    EXPECT_EQ(stopped.result->outcome.scope(), RuleActionOutcome::StopScope::flow);
    EXPECT_EQ(toasts.dismissed.size(), 1);

    const FilesystemRunEnd cancelled =
        download(downloadValues(QStringLiteral("https://example.org/slow"), dir.path()), 0s,
                 [&] { cancellation.cancel(); });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(toasts.dismissed.size(), 2);
    EXPECT_TRUE(folderNames(dir.path()).isEmpty());

    // Cancelled while the body is moved into place: the stored file goes again.
    cancellation = CancellationSource();
    http.setResponse(url("https://example.org/moved"), Response{200, "body"});
    files->cancelDuring(Call::moveItem, &cancellation);
    const FilesystemRunEnd afterMove =
        download(downloadValues(QStringLiteral("https://example.org/moved"), dir.path()));
    EXPECT_TRUE(afterMove.cancelled);
    EXPECT_EQ(files->count(Call::moveItem), 1);
    EXPECT_EQ(toasts.dismissed.size(), 3);
    EXPECT_TRUE(toasts.onScreen.isEmpty());
    EXPECT_TRUE(folderNames(dir.path()).isEmpty()) << folderNames(dir.path()).join(u' ').toStdString();
}

TEST_F(DownloadURLActionTest, AFolderFromHomeIsExpanded) {
    const HomeFolder home(dir.path());
    QDir(dir.path()).mkdir(QStringLiteral("Downloads"));
    http.setResponse(url("https://example.org/f.txt"), Response{200, "text"});
    const FilesystemRunEnd end = download(
        downloadValues(QStringLiteral("https://example.org/f.txt"), QStringLiteral(" ~/Downloads ")));
    ASSERT_TRUE(end.result);
    EXPECT_EQ(end.result->outputs.at(QStringLiteral("action.download-url.file-path")),
              RuleComponentValue::string(dir.filePath(QStringLiteral("Downloads/f.txt"))));
    EXPECT_EQ(toasts.download(0).destinationFolder, dir.filePath(QStringLiteral("Downloads")));
}

TEST_F(DownloadURLActionTest, AFailureToastKeepsTheNameTheRunningToastShowed) {
    // The headers suggest a name at once; the status fails the download two seconds later.
    http.setResponse(url("https://example.org/files/report.pdf"),
                     Response{.status = 404,
                              .body = "gone",
                              .suggestedFileName = QStringLiteral("a/b:c"),
                              .delay = 2s,
                              .progressAfter = 0s});
    struct Case {
        const char* mode;
        bool startClosed; // its countdown ended before the result
        const char* fileName;
        bool showsPath;
        bool progressShown;
    };
    const std::vector<Case> cases{
        {"progress-and-result", false, "b-c", true, true},
        {"start-and-result", true, "report.pdf", false, false},
        {"start-and-result", false, "report.pdf", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.startClosed ? ", closed" : ""));
        QUuid id;
        const FilesystemRunEnd end = download(
            downloadValues(QStringLiteral("https://example.org/files/report.pdf"), dir.path(), 60, c.mode),
            2s, [&] {
                id = toasts.shown.last().id;
                clock.runDue();
                if (c.progressShown) {
                    EXPECT_TRUE(test::detail::spinUntil(
                        [&] { return toasts.onScreen.value(id).fileName == u"b-c"; }, 5000ms));
                    EXPECT_TRUE(toasts.onScreen.value(id).showsDestinationPath);
                }
                if (c.startClosed) {
                    toasts.expire(id);
                }
            });
        ASSERT_TRUE(end.result);
        EXPECT_EQ(end.result->outcome.error()->stableCode, QStringLiteral("download_url_http_failure"));
        const ActionStatusToastEntry& last = toasts.shown.last();
        EXPECT_EQ(last.id, id);
        const ActionStatusDownloadContent& failed = std::get<ActionStatusDownloadContent>(last.content);
        EXPECT_TRUE(std::holds_alternative<ActionStatusDownloadFailed>(failed.phase));
        EXPECT_EQ(failed.fileName, QString::fromLatin1(c.fileName));
        EXPECT_EQ(failed.showsDestinationPath, c.showsPath);
        EXPECT_FALSE(failed.stop);
        ASSERT_TRUE(failed.autoDismiss);
        EXPECT_EQ(failed.autoDismiss->duration, 3.5);
        EXPECT_EQ(toasts.onScreen.contains(id), true);
        EXPECT_TRUE(folderNames(dir.path()).isEmpty());
    }
}

TEST_F(DownloadURLActionTest, NoToastOrLogShowsTheURLsPassword) {
    http.setResponse(url("https://u:p@127.0.0.1/f"), Response{200, "x"});
    const FilesystemRunEnd end =
        download(downloadValues(QStringLiteral("https://u:p@127.0.0.1/f"), dir.path()));
    ASSERT_TRUE(end.result);
    ASSERT_FALSE(toasts.shown.isEmpty());
    for (qsizetype i = 0; i < toasts.shown.size(); ++i) {
        EXPECT_FALSE(toasts.download(i).sourceURL.contains(QStringLiteral("u:p")))
            << toasts.download(i).sourceURL.toStdString();
    }
    EXPECT_EQ(http.requests().last(), url("https://u:p@127.0.0.1/f"));
    const QByteArray logged = QJsonDocument(ruleLoggerDetailsToJson(end.result->logDetails)).toJson();
    EXPECT_FALSE(logged.contains("127.0.0.1") || logged.contains("u:p")) << logged.constData();

    // A configured text that fails validation is shown without its user info too.
    download(downloadValues(QStringLiteral("https://u:p@127.0.0.1/f"), dir.filePath(QStringLiteral("gone"))));
    EXPECT_FALSE(toasts.download(toasts.shown.size() - 1).sourceURL.contains(QStringLiteral("u:p")));
}

} // namespace
} // namespace mivo
