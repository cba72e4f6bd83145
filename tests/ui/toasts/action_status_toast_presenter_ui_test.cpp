#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_window_desktops.h"
#include "platform/sim/simulated_workspace.h"
#include "support/task_helpers.h"
#include "ui/toasts/action_status_toast_presenter.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/theme/app_theme_root.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

struct ToastFixture : ::testing::Test {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedWindowDesktops desktops;
    SimulatedWorkspace workspace{clock};
    QList<QUuid> shownExecutions;
    ActionStatusToastPresenter presenter{{clock, settings, nullptr, desktops, &workspace,
                                          [this](const QUuid& execution) {
                                              shownExecutions.append(execution);
                                          }},
                                         [] {
                                             return std::optional<QRect>(QRect(0, 25, 1440, 875));
                                         }};

    static ActionStatusToastEntry speech(const QString& text = QStringLiteral("Hello"),
                                         std::function<void()> stop = {}) {
        return {QUuid::createUuid(), ActionStatusSpeechContent{text, std::move(stop)}};
    }
    static ActionStatusDownloadContent downloadContent(ActionStatusDownloadPhase phase,
                                                       std::optional<double> countdown = std::nullopt) {
        ActionStatusDownloadContent content;
        content.sourceURL = QStringLiteral("https://example.com/report.pdf");
        content.destinationFolder = QStringLiteral("/home/user/Downloads");
        content.fileName = QStringLiteral("report.pdf");
        content.showsProgress = true;
        content.phase = phase;
        content.stop = [] {
        };
        if (countdown) {
            content.autoDismiss = ActionStatusToastAutoDismiss{QUuid::createUuid(), *countdown};
        }
        return content;
    }
    ActionStatusDownloadToastView* downloadView(const QUuid& id) const {
        return presenter.view(id) ? presenter.view(id)->downloadView() : nullptr;
    }
};

} // namespace

TEST_F(ToastFixture, ToastsTakeRowsAndAFreedRowGoesToTheNextOneWhileTheOthersStay) {
    const ActionStatusToastEntry first = speech();
    const ActionStatusToastEntry second = speech();
    presenter.show(first);
    presenter.show(second);
    EXPECT_EQ(presenter.stackIndex(first.id), 0);
    EXPECT_EQ(presenter.stackIndex(second.id), 1);
    EXPECT_EQ(presenter.window(first.id)->geometry(), QRect(530, 592, 380, 144));
    const QRect secondPlace = presenter.window(second.id)->geometry();
    EXPECT_EQ(secondPlace, QRect(530, 520, 380, 144));
    EXPECT_EQ(desktops.preparedWindows().size(), 2);
    EXPECT_TRUE(presenter.window(first.id)->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    presenter.dismiss(first.id);
    test::runQueuedCalls();
    EXPECT_EQ(presenter.window(first.id), nullptr);
    const ActionStatusToastEntry third{QUuid::createUuid(), downloadContent(ActionStatusDownloadStarted{})};
    presenter.show(third);
    EXPECT_EQ(presenter.stackIndex(third.id), 0);
    EXPECT_EQ(presenter.window(third.id)->geometry(), QRect(500, 592, 440, 144));
    EXPECT_EQ(presenter.window(second.id)->geometry(), secondPlace);
    // Dismissing an id that is not shown changes nothing.
    presenter.dismiss(QUuid::createUuid());
    EXPECT_EQ(presenter.stackIndex(second.id), 1);
}

TEST_F(ToastFixture, ShowingAShownIdKeepsItsWindowRowAndDraggedPlaceAndRestartsItsCountdown) {
    const QUuid id = QUuid::createUuid();
    presenter.show({id, downloadContent(ActionStatusDownloadStarted{}, 3.5)});
    FloatingOverlayPanelSurface* window = presenter.window(id);
    window->move(100, 120); // as a drag leaves it
    clock.advance(3s);
    presenter.show({id, downloadContent(ActionStatusDownloadSucceeded{}, 3.5)});
    EXPECT_EQ(presenter.window(id), window);
    EXPECT_EQ(presenter.stackIndex(id), 0);
    EXPECT_EQ(window->geometry(), QRect(100, 120, 440, 144));
    EXPECT_EQ(downloadView(id)->countdown()->progress(), 1.0);
    clock.advance(3s);
    EXPECT_NE(presenter.window(id), nullptr);
    clock.advance(501ms);
    EXPECT_EQ(presenter.window(id), nullptr);

    // Another kind of content under the same id changes only the width.
    const QUuid speechID = QUuid::createUuid();
    presenter.show({speechID, ActionStatusSpeechContent{QStringLiteral("Hi"), {}}});
    FloatingOverlayPanelSurface* speechWindow = presenter.window(speechID);
    const QPoint place = speechWindow->pos();
    presenter.show({speechID, downloadContent(ActionStatusDownloadStarted{})});
    EXPECT_EQ(presenter.window(speechID), speechWindow);
    EXPECT_EQ(speechWindow->pos(), place);
    EXPECT_EQ(speechWindow->size(), QSize(440, 144));
    ASSERT_NE(downloadView(speechID), nullptr);
}

TEST_F(ToastFixture, UpdatesApplyOnlyToTheirOwnKindOfRunningToast) {
    const QUuid running = QUuid::createUuid();
    presenter.show({running, downloadContent(ActionStatusDownloadStarted{})});
    EXPECT_EQ(downloadView(running)->phaseSymbol(), u"clock");
    EXPECT_EQ(downloadView(running)->statusText(), u"Downloading from https://example.com/report.pdf");
    presenter.updateDownloadProgress(running, 1'234'567, 0, 0, QString());
    ActionStatusDownloadToastView* view = downloadView(running);
    EXPECT_EQ(view->phaseSymbol(), u"arrow.down.circle");
    EXPECT_TRUE(view->isIndeterminate());
    EXPECT_FALSE(view->showsSpeed());
    EXPECT_EQ(view->destinationLabel(), QString());
    presenter.updateDownloadProgress(running, 1'000'000, 2'000'000, 250'000, QStringLiteral("final.pdf"));
    EXPECT_FALSE(view->isIndeterminate());
    EXPECT_TRUE(view->showsSpeed());
    EXPECT_EQ(view->destinationLabel(), u"…/Downloads/final.pdf");
    EXPECT_EQ(view->destinationHelp(), u"Open /home/user/Downloads in File Manager");
    EXPECT_EQ(view->trailingButton()->state().configuration().systemName, u"stop.fill");
    presenter.updateSpeechText(running, QStringLiteral("ignored"));
    EXPECT_NE(downloadView(running), nullptr);
    // Its result brings a countdown bar along the toast's bottom edge.
    EXPECT_TRUE(view->countdown()->isHidden());
    presenter.show({running, downloadContent(ActionStatusDownloadSucceeded{}, 3.5)});
    EXPECT_FALSE(view->countdown()->isHidden());
    EXPECT_EQ(view->countdown()->geometry(), QRect(0, 63, 360, 1));
    presenter.dismiss(running);

    // The start toast of a start-and-result download goes after 3.5 s and never shows progress,
    // while the download goes on.
    const QUuid started = QUuid::createUuid();
    ActionStatusDownloadContent start = downloadContent(ActionStatusDownloadStarted{}, 3.5);
    start.showsProgress = false;
    presenter.show({started, start});
    presenter.updateDownloadProgress(started, 10, 20, 1, std::nullopt);
    EXPECT_EQ(downloadView(started)->phaseSymbol(), u"clock");
    const ActionStatusToastEntry above = speech();
    presenter.show(above);
    clock.advance(3500ms);
    EXPECT_EQ(presenter.window(started), nullptr);
    // The result comes back in the lowest free row.
    presenter.show({started, downloadContent(ActionStatusDownloadSucceeded{}, 3.5)});
    EXPECT_EQ(presenter.stackIndex(started), 0);
    EXPECT_EQ(presenter.stackIndex(above.id), 1);
    presenter.updateDownloadProgress(started, 10, 20, 1, std::nullopt);
    EXPECT_EQ(downloadView(started)->statusText(), u"Download completed");

    const ActionStatusToastEntry spoken = speech();
    presenter.show(spoken);
    presenter.updateDownloadProgress(spoken.id, 10, 20, 1, std::nullopt);
    presenter.updateSpeechText(spoken.id, QStringLiteral("Second part"));
    EXPECT_EQ(presenter.view(spoken.id)->speechView()->scrollingText()->text(), u"Second part");
}

TEST_F(ToastFixture, ASpeechToastStaysUntilTheActionDismissesItAndStopRunsTheStop) {
    // The speak-text action's calls: show, one update per part, a dismissal 0.5 s after the last
    // part, and at once on Stop.
    int stops = 0;
    const ActionStatusToastEntry entry = speech(QStringLiteral("First"), [&] { ++stops; });
    presenter.show(entry);
    presenter.updateSpeechText(entry.id, QStringLiteral("Last"));
    clock.advance(60s);
    ASSERT_NE(presenter.window(entry.id), nullptr);
    ClockTimer afterLastPart = clock.startTimer(500ms, [&] { presenter.dismiss(entry.id); });
    clock.advance(499ms);
    EXPECT_NE(presenter.window(entry.id), nullptr);
    clock.advance(1ms);
    EXPECT_EQ(presenter.window(entry.id), nullptr);

    const ActionStatusToastEntry stopped = speech(QStringLiteral("Words"), [&] { ++stops; });
    presenter.show(stopped);
    AutomationIconButton* stop = presenter.view(stopped.id)->speechView()->stopButton();
    stop->state().configuration().action();
    EXPECT_EQ(stops, 1);
}

TEST_F(ToastFixture, ASpeechTextScrollsOnceToItsEndOnTheClock) {
    const ActionStatusToastEntry entry = speech(QString(35, u'a'));
    presenter.show(entry);
    ActionStatusScrollingText* text = presenter.view(entry.id)->speechView()->scrollingText();
    EXPECT_EQ(text->width(), 241);
    EXPECT_EQ(text->textOffset(), 0);
    clock.advance(750ms);
    EXPECT_DOUBLE_EQ(text->textOffset(), -2);
    clock.advance(750ms);
    EXPECT_DOUBLE_EQ(text->textOffset(), -4);
    clock.advance(5s);
    EXPECT_DOUBLE_EQ(text->textOffset(), -4);

    presenter.updateSpeechText(entry.id, QString(100, u'b'));
    EXPECT_EQ(text->textOffset(), 0);
    clock.advance(9180ms);
    EXPECT_NEAR(text->textOffset(), -459, 1e-9);
    presenter.updateSpeechText(entry.id, QString(34, u'c'));
    clock.advance(2s);
    EXPECT_EQ(text->textOffset(), 0);
}

TEST_F(ToastFixture, TheWaveformLightsItsBarsInTurnWhileTheToastShows) {
    const ActionStatusToastEntry entry = speech();
    presenter.show(entry);
    ActionStatusSpeechToastView* view = presenter.view(entry.id)->speechView();
    EXPECT_EQ(view->waveformLitLayer(), 0);
    clock.advance(200ms);
    EXPECT_EQ(view->waveformLitLayer(), 1);
    clock.advance(800ms);
    EXPECT_EQ(view->waveformLitLayer(), 0);
    view->hide();
    EXPECT_EQ(view->waveformLitLayer(), -1);
}

TEST_F(ToastFixture, CountsTooWideForTheirColumnShrinkToEightyFivePercentAtMost) {
    const QUuid id = QUuid::createUuid();
    presenter.show({id, downloadContent(ActionStatusDownloadStarted{})});
    presenter.updateDownloadProgress(id, 1'000, 2'000, 100, QString());
    ActionStatusDownloadToastView* view = downloadView(id);
    EXPECT_EQ(view->countsScale(), 1);
    presenter.updateDownloadProgress(id, 123'456'789'012, 987'654'321'098, 100, QString());
    EXPECT_LT(view->countsScale(), 1);
    EXPECT_GE(view->countsScale(), 0.85);
}

TEST_F(ToastFixture, ResultLinksRevealTheFileOpenItsFolderOrTheLog) {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("report.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const QUuid id = QUuid::createUuid();
    ActionStatusDownloadContent succeeded = downloadContent(ActionStatusDownloadSucceeded{}, 3.5);
    succeeded.destinationFolder = folder.path();
    succeeded.showsDestinationPath = true;
    presenter.show({id, succeeded});
    ActionStatusDownloadToastView* view = downloadView(id);
    ASSERT_NE(view->resultLink(), nullptr);
    EXPECT_EQ(view->resultLink()->configuration().title, u"Show in File Manager");
    EXPECT_EQ(view->resultLink()->toolTip(), u"Show Downloaded File in File Manager");
    EXPECT_EQ(view->trailingButton()->state().configuration().systemName, u"xmark");
    EXPECT_EQ(view->phaseSymbol(), u"checkmark.circle");
    using Request = SimulatedWorkspace::FileManagerRequest;
    view->resultLink()->configuration().action();
    ASSERT_TRUE(test::detail::spinUntil([&] { return workspace.fileManagerRequests().size() == 1; }, 5000ms));
    EXPECT_EQ(workspace.fileManagerRequests().last(), (Request{Request::Kind::reveal, file.fileName()}));
    // Moved away: its folder opens instead.
    ASSERT_TRUE(file.rename(folder.filePath(QStringLiteral("moved.pdf"))));
    view->destinationLinkAction();
    ASSERT_TRUE(test::detail::spinUntil([&] { return workspace.fileManagerRequests().size() == 2; }, 5000ms));
    EXPECT_EQ(workspace.fileManagerRequests().last(), (Request{Request::Kind::openFolder, folder.path()}));

    // A failed download without a run: "Download failed" and Close only.
    const QUuid failed = QUuid::createUuid();
    presenter.show({failed, downloadContent(ActionStatusDownloadFailed{}, 3.5)});
    EXPECT_EQ(downloadView(failed)->statusText(), u"Download failed");
    EXPECT_EQ(downloadView(failed)->resultLink(), nullptr);
    EXPECT_EQ(downloadView(failed)->phaseSymbol(), u"xmark.circle");
    AutomationIconButton* close = downloadView(failed)->trailingButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->state().configuration().help, u"Close");
    close->state().configuration().action();
    EXPECT_EQ(presenter.window(failed), nullptr);

    // With a run: "View Logs" opens the log at it.
    const QUuid withRun = QUuid::createUuid();
    ActionStatusDownloadContent failure = downloadContent(ActionStatusDownloadFailed{}, 3.5);
    failure.executionID = QUuid::createUuid();
    presenter.show({withRun, failure});
    ASSERT_NE(downloadView(withRun)->resultLink(), nullptr);
    EXPECT_EQ(downloadView(withRun)->resultLink()->configuration().title, u"View Logs");
    downloadView(withRun)->resultLink()->configuration().action();
    EXPECT_EQ(shownExecutions, QList<QUuid>{*failure.executionID});
    test::runQueuedCalls();
}

TEST_F(ToastFixture, AToastFollowsTheStoredTheme) {
    const ActionStatusToastEntry entry = speech();
    presenter.show(entry);
    ActionStatusSpeechToastView* view = presenter.view(entry.id)->speechView();
    EXPECT_EQ(appPaletteOf(view).scheme, AppTheme::Light);
    settings.setValue(QString::fromLatin1(appThemeSettingKey), QStringLiteral("dark"));
    EXPECT_EQ(appPaletteOf(view).scheme, AppTheme::Dark);
    EXPECT_EQ(view->stopButton()->state().configuration().foregroundOverride,
              AppPalette::dark().dangerForeground);
}
