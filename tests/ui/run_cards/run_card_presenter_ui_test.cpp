#include "engine/confirmation/rule_execution_notification_coordinator.h"
#include "engine/confirmation/rule_execution_notification_error.h"
#include "model/document/automation_rule.h"
#include "platform/sim/memory_settings.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_window_desktops.h"
#include "support/string_tables_fixture.h"
#include "support/task_helpers.h"
#include "ui/run_cards/rule_execution_confirmation_notification_view.h"
#include "ui/run_cards/run_card_placement.h"
#include "ui/run_cards/run_card_presenter.h"
#include "ui/ui_test_support.h"
#include "widgets/controls/app_toast_view.h"
#include "widgets/controls/elided_line.h"
#include "widgets/controls/glass_surface.h"
#include "widgets/theme/app_theme_root.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace mivo;
using namespace std::chrono_literals;

namespace {

struct RunCardFixture : ::testing::Test {
    SimulatedClock clock;
    MemorySettings settings;
    SimulatedWindowDesktops desktops;
    std::optional<QRect> frame = QRect(0, 25, 1440, 875);
    QList<QUuid> openedRules;
    RunCardPresenter presenter{{clock, settings, nullptr, desktops},
                               [this](const QUuid& rule) { openedRules.append(rule); },
                               [this] {
                                   return frame;
                               }};
    const QUuid rule = QUuid::createUuid();

    QUuid status(const QString& title = QStringLiteral("Rule Started"), QUuid id = QUuid::createUuid(),
                 const QString& reason = {}) {
        EXPECT_TRUE(presenter.showStatus(id, rule, title, QStringLiteral("Backup"), reason));
        return id;
    }
    /// The visible card's top-left corner.
    QPoint cardAt(const QUuid& id) const {
        const int margin = FloatingOverlayPanelSurface::margin;
        return presenter.window(id)->geometry().topLeft() + QPoint(margin, margin);
    }
    RuleExecutionConfirmationCard confirmation(QUuid id = QUuid::createUuid()) const {
        return {id,
                rule,
                QStringLiteral("Run “Backup”?"),
                QStringLiteral("Click Run to start execution."),
                60s,
                [] {},
                [] {
                }};
    }
};

} // namespace

TEST_F(RunCardFixture, StatusCardsStackAndAFreedPlaceGoesToTheNextCard) {
    const QUuid first = status();
    clock.advance(1s);
    const QUuid second = status();
    const QUuid third = status();
    EXPECT_EQ(presenter.stackIndex(first), 0);
    EXPECT_EQ(presenter.stackIndex(second), 1);
    EXPECT_EQ(presenter.stackIndex(third), 2);
    EXPECT_EQ(cardAt(first), QPoint(1080, 37));
    EXPECT_EQ(cardAt(second), QPoint(1080, 106));
    EXPECT_EQ(cardAt(third), QPoint(1080, 175));
    EXPECT_EQ(presenter.window(first)->size(), QSize(424, 145));

    // Each window went on every desktop before it was shown, and takes no focus.
    ASSERT_EQ(desktops.preparedWindows().size(), 3);
    EXPECT_EQ(desktops.preparedWindows()[0], quint64(presenter.window(first)->winId()));
    const Qt::WindowFlags flags = presenter.window(first)->windowFlags();
    EXPECT_TRUE(flags.testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(presenter.window(first)->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(presenter.window(first)->isVisible());
    EXPECT_EQ(presenter.window(first)->windowTitle(), "Rule Started");

    clock.advance(2s);
    EXPECT_EQ(presenter.window(first), nullptr);
    ASSERT_NE(presenter.window(second), nullptr);
    const QUuid fourth = status();
    EXPECT_EQ(presenter.stackIndex(fourth), 0);
    EXPECT_EQ(cardAt(fourth), QPoint(1080, 37));
    EXPECT_EQ(cardAt(second), QPoint(1080, 106));
    EXPECT_EQ(cardAt(third), QPoint(1080, 175));
}

TEST_F(RunCardFixture, TheResultCardReplacesTheStartCardAndClosesThreeSecondsLater) {
    const QUuid run = status(QStringLiteral("Rule Started"));
    const QUuid other = status();
    clock.advance(2s);
    QPointer<FloatingOverlayPanelSurface> startWindow = presenter.window(run);
    status(QStringLiteral("Rule Failed"), run);
    test::runQueuedCalls();
    EXPECT_TRUE(startWindow.isNull());
    EXPECT_EQ(presenter.window(run)->windowTitle(), "Rule Failed");
    EXPECT_EQ(presenter.stackIndex(run), 0);
    clock.advance(1s);
    EXPECT_EQ(presenter.window(other), nullptr);
    // The start card's close time has passed; the result card keeps its own 3 seconds.
    ASSERT_NE(presenter.window(run), nullptr);
    clock.advance(2s - 1ms);
    ASSERT_NE(presenter.window(run), nullptr);
    clock.advance(1ms);
    EXPECT_EQ(presenter.window(run), nullptr);
}

TEST_F(RunCardFixture, AFailedRunsCardSaysWhyInAtMostTwoLinesAndGrowsForThem) {
    const struct {
        QString reason;
        int lines;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("The script exited with status 3."), 1},
        {QStringLiteral("The script exited with status 3: cannot reach the backup disk"), 2},
        {QStringLiteral("The script exited with status 3: ") +
             QStringLiteral("cannot reach the backup disk ").repeated(8),
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        const QUuid run = status(QStringLiteral("Rule Failed"), QUuid::createUuid(), c.reason);
        const auto* view = presenter.view(run);
        ASSERT_NE(view, nullptr);
        const QString shown = view->reasonText();
        EXPECT_EQ(shown.isEmpty() ? 0 : shown.count(u'\n') + 1, c.lines);
        const int lineHeight = QFontMetrics(systemFont(12)).lineSpacing();
        EXPECT_EQ(view->height(), run_card_placement::cardHeightWithoutButtons +
                                      (c.lines == 0 ? 0 : 2 + c.lines * lineHeight));
        // Every word of a reason that fits is shown; a longer one ends in an ellipsis.
        if (c.lines > 0) {
            EXPECT_EQ(shown.simplified().endsWith(QStringLiteral("…")), c.reason.size() > 100);
            EXPECT_TRUE(c.reason.startsWith(shown.section(u'\n', 0, 0)));
        }
        EXPECT_TRUE(view->accessibleDescription().contains(c.reason));
        presenter.dismiss(run);
    }
}

TEST_F(RunCardFixture, ALongRuleTitleIsElidedBeforeTheLinkAndLaidOutFromItsFirstPartOnly) {
    // The rule's title is the status card's message and part of the confirmation's title.
    const QString huge = QStringLiteral("Word ").repeated((1 << 20) / 5 + 1).left(1 << 20);
    for (const QString& title : {QStringLiteral("Move new screenshots into the Pictures folder"), huge}) {
        SCOPED_TRACE(title.size());
        const QUuid shown = QUuid::createUuid();
        ASSERT_TRUE(presenter.showStatus(shown, rule, QStringLiteral("Rule Started"), title, {}));
        auto* view = presenter.view(shown);
        view->layout()->activate();
        const QString message = view->messageText();
        EXPECT_TRUE(message.endsWith(QStringLiteral("…"))) << message.toStdString();
        EXPECT_TRUE(title.startsWith(message.chopped(1).trimmed())) << message.toStdString();
        // The link follows the whole shown message inside the card.
        const QWidget* link = view->openRuleLink();
        const QLabel* label = nullptr;
        for (const QLabel* each : view->findChildren<QLabel*>()) {
            label = each->text() == message ? each : label;
        }
        ASSERT_NE(label, nullptr);
        const QPoint labelAt = label->mapTo(view, QPoint(0, 0));
        const QPoint linkAt = link->mapTo(view, QPoint(0, 0));
        EXPECT_GE(linkAt.x(), labelAt.x() + QFontMetrics(label->font()).horizontalAdvance(message));
        EXPECT_LE(linkAt.x() + link->width(), view->width() - 12);
        EXPECT_LE(view->accessibleDescription().size(), kLongestShownLine + 1);
        presenter.dismiss(shown);

        const QUuid asked = QUuid::createUuid();
        RuleExecutionConfirmationCard card = confirmation(asked);
        card.title = QStringLiteral("Run “") + title + QStringLiteral("” with every file it finds?");
        ASSERT_TRUE(presenter.showConfirmation(std::move(card)));
        const auto* asking = presenter.view(asked);
        EXPECT_TRUE(asking->titleText().endsWith(QStringLiteral("…"))) << asking->titleText().toStdString();
        EXPECT_LE(QFontMetrics(systemFont(13, QFont::DemiBold)).horizontalAdvance(asking->titleText()),
                  run_card_placement::cardWidth - 66);
        EXPECT_LE(asking->accessibleName().size(), kLongestShownLine + 1);
        EXPECT_LE(presenter.window(asked)->windowTitle().size(), kLongestShownLine + 1);
        presenter.dismiss(asked);
    }
}

TEST_F(RunCardFixture, OnASmallScreenLowerCardsSitTwelveAboveTheBottom) {
    frame = QRect(0, 0, 800, 150);
    status();
    const QUuid second = status();
    const QUuid third = status();
    EXPECT_EQ(cardAt(second), QPoint(440, 73));
    EXPECT_EQ(cardAt(third), QPoint(440, 73));
}

TEST_F(RunCardFixture, ASecondConfirmationIsRefusedAndNothingShowsWithoutAScreen) {
    const QUuid run = QUuid::createUuid();
    ASSERT_TRUE(presenter.showConfirmation(confirmation(run)));
    QPointer<FloatingOverlayPanelSurface> window = presenter.window(run);
    EXPECT_EQ(window->size(), QSize(424, 180));
    // It slides in from beyond the right edge and fades up to full opacity.
    EXPECT_EQ(cardAt(run), QPoint(1080 + 424 + 16, 37));
    EXPECT_NEAR(window->windowOpacity(), 0.92, 0.005);
    clock.advance(300ms);
    EXPECT_EQ(cardAt(run), QPoint(1080, 37));
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    EXPECT_FALSE(presenter.showConfirmation(confirmation(run)));
    EXPECT_EQ(presenter.window(run), window);
    presenter.dismiss(run);
    presenter.dismiss(run);
    test::runQueuedCalls();
    EXPECT_TRUE(window.isNull());

    frame.reset();
    EXPECT_FALSE(presenter.hasAvailableScreen());
    EXPECT_FALSE(
        presenter.showStatus(run, rule, QStringLiteral("Rule Started"), QStringLiteral("Backup"), QString()));
    EXPECT_FALSE(presenter.showConfirmation(confirmation(run)));
    EXPECT_EQ(presenter.window(run), nullptr);

    RuleExecutionNotificationCoordinator coordinator(clock, presenter);
    AutomationRule backup;
    backup.id = rule;
    backup.title = QStringLiteral("Backup");
    test::TaskProbe<RuleConfirmationOutcome> asking(coordinator.requestConfirmation(backup, run, {}));
    test::runQueuedCalls();
    ASSERT_TRUE(asking.done());
    EXPECT_TRUE(asking.threw<RuleExecutionNotificationError>());
}

TEST_F(RunCardFixture, TheCountdownAndProgressLineShowOnlyInTheLastFifteenSeconds) {
    const QUuid run = QUuid::createUuid();
    ASSERT_TRUE(presenter.showConfirmation(confirmation(run)));
    auto* view = presenter.view(run);
    const struct {
        Clock::Duration at;
        const char* text;
    } steps[] = {{0s, ""}, {44s, ""}, {45s, "Auto-cancel in 15s"}, {59500ms, "Auto-cancel in 1s"}, {60s, ""}};
    for (const auto& step : steps) {
        clock.advance(step.at - clock.continuousNow());
        EXPECT_EQ(view->countdownText(), QString::fromUtf8(step.text)) << step.at.count();
        EXPECT_EQ(view->progressLine() != nullptr, *step.text != 0) << step.at.count();
    }

    // A status card always shows its line, and never a countdown.
    const QUuid shown = status();
    EXPECT_NE(presenter.view(shown)->progressLine(), nullptr);
    EXPECT_EQ(presenter.view(shown)->countdownText(), "");
    EXPECT_EQ(presenter.view(shown)->runButton(), nullptr);
}

TEST_F(RunCardFixture, OpenRuleOpensTheRuleAndLeavesTheCardUp) {
    const QUuid run = QUuid::createUuid();
    ASSERT_TRUE(presenter.showConfirmation(confirmation(run)));
    clock.advance(46s);
    QTest::mouseClick(presenter.view(run)->openRuleLink(), Qt::LeftButton);
    test::runQueuedCalls();
    EXPECT_EQ(openedRules, QList<QUuid>{rule});
    ASSERT_NE(presenter.window(run), nullptr);
    EXPECT_EQ(presenter.view(run)->countdownText(), "Auto-cancel in 14s");

    const QUuid shown = status();
    QTest::mouseClick(presenter.view(shown)->openRuleLink(), Qt::LeftButton);
    EXPECT_EQ(openedRules, (QList<QUuid>{rule, rule}));
    EXPECT_NE(presenter.window(shown), nullptr);
}

TEST_F(RunCardFixture, TheCoordinatorsCardRunsOnceAndReadsItsTitle) {
    RuleExecutionNotificationCoordinator coordinator(clock, presenter);
    AutomationRule backup;
    backup.id = rule;
    backup.title = QStringLiteral("Backup");
    backup.startBehavior = RuleStartBehavior::askBeforeRunning;
    const QUuid run = QUuid::createUuid();
    test::TaskProbe<RuleConfirmationOutcome> asking(coordinator.requestConfirmation(backup, run, {}));
    ASSERT_NE(presenter.window(run), nullptr);
    EXPECT_EQ(presenter.window(run)->windowTitle(), QStringLiteral("Run “Backup”?"));
    QPointer<QWidget> button = presenter.view(run)->runButton();
    QTest::mouseClick(button, Qt::LeftButton);
    if (button) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    test::runQueuedCalls();
    ASSERT_TRUE(asking.done());
    EXPECT_EQ(asking.value(), RuleConfirmationOutcome::confirmed);
    EXPECT_EQ(presenter.window(run), nullptr);
}

TEST_F(RunCardFixture, AChineseTextWithOtherPlaceholdersFallsBackToEnglish) {
    test::ScopedStringTables tables({{"zh-Hans/AppUI.json",
                                      R"({"rule.execution-confirmation.title": "运行“{name}”？",
              "rule.execution-confirmation.run": "运行",
              "rule.execution-confirmation.auto-cancel-countdown": "{count} 秒后自动取消"})"}});
    tables.useChinese();
    RuleExecutionNotificationCoordinator coordinator(clock, presenter);
    AutomationRule backup;
    backup.id = rule;
    backup.title = QStringLiteral("Backup");
    const QUuid run = QUuid::createUuid();
    test::TaskProbe<RuleConfirmationOutcome> asking(coordinator.requestConfirmation(backup, run, {}));
    ASSERT_NE(presenter.view(run), nullptr);
    EXPECT_EQ(presenter.view(run)->presentation().title, QStringLiteral("Run “Backup”?"));
    clock.advance(50s);
    EXPECT_EQ(presenter.view(run)->countdownText(), "Auto-cancel in 10s");
    // The request ends by itself at the minute, so nothing is left waiting.
    clock.advance(11s);
    test::runQueuedCalls();
    EXPECT_TRUE(asking.done());
}

TEST_F(RunCardFixture, TheStoredThemeWinsOverALightSystem) {
    for (const char* stored : {"dark", "light", "system"}) {
        settings.setValue(QStringLiteral("appTheme"), QString::fromUtf8(stored));
        const QUuid shown = status();
        const AppTheme expected = QByteArray(stored) == "dark" ? AppTheme::Dark : AppTheme::Light;
        EXPECT_EQ(appPaletteOf(presenter.view(shown)).scheme, expected) << stored;
        EXPECT_EQ(presenter.view(shown)->openRuleLink()->configuration().foregroundColor,
                  appPaletteOf(presenter.view(shown)).primaryText);
        presenter.dismiss(shown);
    }

    // A card that is up follows a change of the stored theme, its link too.
    settings.setValue(QStringLiteral("appTheme"), QStringLiteral("light"));
    const QUuid shown = status();
    settings.setValue(QStringLiteral("appTheme"), QStringLiteral("dark"));
    test::runQueuedCalls();
    const AppPalette& palette = appPaletteOf(presenter.view(shown));
    EXPECT_EQ(palette.scheme, AppTheme::Dark);
    QTest::mouseClick(presenter.view(shown)->openRuleLink(), Qt::LeftButton);
    EXPECT_EQ(presenter.view(shown)->openRuleLink()->configuration().foregroundColor, palette.primaryText);
    EXPECT_EQ(openedRules, QList<QUuid>{rule});
}
