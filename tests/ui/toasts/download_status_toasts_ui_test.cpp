#include "actions/files/file_system.h"
#include "actions/web/download_url_action_handler.h"
#include "engine/process/rule_action_process_runner.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_http_transfer.h"
#include "platform/sim/simulated_script_host.h"
#include "platform/sim/simulated_window_desktops.h"
#include "platform/sim/simulated_workspace.h"
#include "support/task_helpers.h"
#include "ui/toasts/action_status_toast_presenter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

/// The presenter, with the ids the action shows and the progress reports it sends counted.
class CountingToasts final : public ActionStatusToasts {
public:
    explicit CountingToasts(ActionStatusToastPresenter& presenter)
        : m_presenter(presenter) {}
    QList<QUuid> ids;
    int progressReports = 0;

    void show(ActionStatusToastEntry entry) override {
        if (!ids.contains(entry.id)) {
            ids.append(entry.id);
        }
        m_presenter.show(std::move(entry));
    }
    void updateSpeechText(const QUuid& id, const QString& text) override {
        m_presenter.updateSpeechText(id, text);
    }
    void updateDownloadProgress(const QUuid& id, qint64 bytesWritten,
                                std::optional<qint64> totalBytesExpected, double bytesPerSecond,
                                const std::optional<QString>& fileName) override {
        ++progressReports;
        m_presenter.updateDownloadProgress(id, bytesWritten, totalBytesExpected, bytesPerSecond, fileName);
    }
    void dismiss(const QUuid& id) override { m_presenter.dismiss(id); }
    std::optional<ActionStatusDownloadContent> shownDownload(const QUuid& id) const override {
        return m_presenter.shownDownload(id);
    }

private:
    ActionStatusToastPresenter& m_presenter;
};

struct DownloadToastsFixture : ::testing::Test {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedWindowDesktops desktops;
    SimulatedWorkspace workspace{clock};
    ActionStatusToastPresenter presenter{{clock, settings, nullptr, desktops, &workspace, {}}, [] {
                                             return std::optional<QRect>(QRect(0, 25, 1440, 875));
                                         }};
    CountingToasts toasts{presenter};
    SimulatedHttpTransfer http{clock};
    SimulatedScriptHost scripts{clock};
    std::shared_ptr<FileSystem> files =
        std::make_shared<LocalFileSystem>(std::make_shared<RuleActionProcessRunner>(clock, scripts));
    DownloadURLActionHandler handler{http, clock, files, &toasts};
    RuleComponentCatalog catalog{{}, clock};
    QTemporaryDir dir;
    const QUrl url{QStringLiteral("https://example.org/files/report.pdf")};

    std::unique_ptr<test::TaskProbe<RuleActionExecutionResult>> start(const char* mode) {
        RuleActionContext context{.catalog = catalog};
        context.configuration = RuleTypedConfiguration{
            {{QStringLiteral("url"), RuleComponentValue::string(url.toString())},
             {QStringLiteral("destinationFolder"), RuleComponentValue::string(dir.path())},
             {QStringLiteral("downloadStatus"), RuleComponentValue::string(QString::fromLatin1(mode))},
             {QStringLiteral("timeout"), RuleComponentValue::integer(60)},
             {QStringLiteral("stopsFlowWhenUnsuccessful"), RuleComponentValue::boolean(true)}}};
        const qsizetype requests = http.requests().size();
        auto running = std::make_unique<test::TaskProbe<RuleActionExecutionResult>>(handler.execute(context));
        EXPECT_TRUE(test::detail::spinUntil([&] { return http.requests().size() > requests; }, 5000ms));
        return running;
    }
    ActionStatusDownloadContent shown(const QUuid& id) const {
        return presenter.shownDownload(id).value_or(ActionStatusDownloadContent{});
    }
    static bool failed(const ActionStatusDownloadContent& content) {
        return std::holds_alternative<ActionStatusDownloadFailed>(content.phase);
    }
};

} // namespace

TEST_F(DownloadToastsFixture, AFailureTakesThePlaceOfTheProgressToastWithTheNameTheResponseGave) {
    http.setResponse(url, {.status = 404,
                           .body = "gone",
                           .suggestedFileName = QStringLiteral("a/b:c"),
                           .delay = 2s,
                           .progressAfter = 0s});
    const auto running = start("progress-and-result");
    const QUuid id = toasts.ids.first();
    FloatingOverlayPanelSurface* panel = presenter.window(id);
    ASSERT_NE(panel, nullptr);
    clock.runDue();
    ASSERT_TRUE(test::detail::spinUntil([&] { return shown(id).fileName == u"b-c"; }, 5000ms));
    EXPECT_TRUE(shown(id).showsDestinationPath);
    EXPECT_TRUE(std::holds_alternative<ActionStatusDownloadProgress>(shown(id).phase));

    clock.advance(2s);
    ASSERT_TRUE(test::detail::spinUntil([&] { return running->done(); }, 5000ms));
    EXPECT_EQ(presenter.window(id), panel);
    EXPECT_TRUE(failed(shown(id)));
    EXPECT_EQ(shown(id).fileName, QStringLiteral("b-c"));
    EXPECT_TRUE(shown(id).showsDestinationPath);
    EXPECT_FALSE(shown(id).stop);
}

TEST_F(DownloadToastsFixture, AReportArrivingAfterTheResultChangesNothingAndBringsNothingBack) {
    // The name the response suggests is looked up once the first report arrives, which here is
    // with the answer itself: that look-up mostly ends after the failure toast is up (unless it
    // finds its answer at once, when the failure keeps the name).
    http.setResponse(url, {.status = 404, .body = "gone", .suggestedFileName = QStringLiteral("a/b:c")});
    const auto running = start("progress-and-result");
    const QUuid id = toasts.ids.first();
    clock.runDue();
    ASSERT_TRUE(
        test::detail::spinUntil([&] { return running->done() && toasts.progressReports == 2; }, 5000ms))
        << toasts.progressReports;
    EXPECT_TRUE(failed(shown(id)));
    EXPECT_EQ(shown(id).showsDestinationPath, shown(id).fileName == u"b-c")
        << shown(id).fileName.toStdString();

    clock.advance(3500ms);
    EXPECT_EQ(presenter.window(id), nullptr);
    toasts.updateDownloadProgress(id, 10, 20, 1, QStringLiteral("late.pdf"));
    EXPECT_EQ(presenter.window(id), nullptr);
    EXPECT_FALSE(presenter.shownDownload(id));
}

TEST_F(DownloadToastsFixture, InStartAndResultTheStartToastClosesAndTheResultOpensAtTheEnd) {
    http.setResponse(url, {.status = 200, .body = "body", .delay = 5s, .progressAfter = 1s});
    const auto running = start("start-and-result");
    const QUuid id = toasts.ids.first();
    ASSERT_NE(presenter.window(id), nullptr);
    EXPECT_FALSE(shown(id).showsProgress);
    clock.advance(4s);
    EXPECT_EQ(presenter.window(id), nullptr);
    EXPECT_EQ(toasts.progressReports, 0);

    clock.advance(1s);
    ASSERT_TRUE(test::detail::spinUntil([&] { return running->done(); }, 5000ms));
    ASSERT_NE(presenter.window(id), nullptr);
    EXPECT_TRUE(std::holds_alternative<ActionStatusDownloadSucceeded>(shown(id).phase));
    EXPECT_EQ(shown(id).fileName, QStringLiteral("report.pdf"));
    EXPECT_EQ(toasts.ids.size(), 1);
}
