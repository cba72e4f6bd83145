#include "backup_fixtures.h"
#include "platform/async_event.h"
#include "platform/rule_coded_error.h"
#include "platform/sim/simulated_clock.h"
#include "settings_test_support.h"
#include "ui/app_state/app_window_lifecycle_coordinator.h"
#include "ui/logs/execution_log_window_coordinator.h"
#include "ui/settings/rule_backup_menu.h"
#include "ui/settings/rule_backup_pop_up_button.h"
#include "ui/settings/rule_backup_settings_section.h"
#include "ui/settings/settings_text.h"

#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::FakeBackupSource;

struct BackupSectionFixture {
    explicit BackupSectionFixture(bool active = true) {
        logWindow.setOpenWindow([this] {
            recorder.calls << QStringLiteral("open log window scope=") +
                                  (logWindow.scope() == ExecutionLogScope::all() ? QStringLiteral("all")
                                                                                 : QStringLiteral("run"));
        });
        section = new RuleBackupSettingsSection(
            {source, clock, logWindow, QStringLiteral("/home/u/.local/share/Mivo/Rules/Backups"),
             [this](const QString& folder) { recorder.calls << QStringLiteral("open folder ") + folder; },
             recorder.analytics(), test::backupCalendar()},
            active);
        window.show(section);
    }
    void advance(std::chrono::milliseconds delta) {
        clock.advance(delta);
        test::SettingsWindow::settle();
    }

    SimulatedClock clock;
    FakeBackupSource source;
    AppWindowLifecycleCoordinator lifecycle;
    ExecutionLogWindowCoordinator logWindow{lifecycle};
    test::SettingsRecorder recorder;
    test::SettingsWindow window;
    RuleBackupSettingsSection* section = nullptr;
};

TEST(RuleBackupSectionTest, LoadsHalfASecondAfterBecomingActive) {
    BackupSectionFixture f(false);
    f.source.list = {test::currentRules()};
    EXPECT_EQ(f.section->popUpButton()->displayedTitle(),
              QStringLiteral("Loading backups…\u00A0\u00A0\u00A0"));
    f.advance(2s);
    EXPECT_EQ(f.source.listCount, 0);

    f.section->setActive(true);
    f.advance(499ms);
    EXPECT_EQ(f.source.listCount, 0);
    f.advance(1ms);
    EXPECT_EQ(f.source.listCount, 1);
    EXPECT_EQ(f.section->popUpButton()->displayedTitle(),
              rule_backup_menu::snapshotLabel(test::currentRules(), test::backupCalendar()));
    EXPECT_TRUE(f.section->popUpButton()->isVisible());
    EXPECT_FALSE(f.section->popUpButton()->loadingOverlay()->isVisible());
}

TEST(RuleBackupSectionTest, AnEmptyListShowsNoRuleBackups) {
    BackupSectionFixture f;
    f.advance(500ms);
    EXPECT_FALSE(f.section->popUpButton()->isVisible());
    EXPECT_TRUE(f.section->emptyText()->isVisible());
    EXPECT_EQ(f.section->emptyText()->text(), QStringLiteral("No Rule backups"));
}

TEST(RuleBackupSectionTest, AQuickReloadBlocksThePopUpWithoutASpinner) {
    BackupSectionFixture f;
    f.source.list = {test::currentRules()};
    f.advance(500ms);
    f.source.holdLists();
    f.section->setActive(false);
    f.section->setActive(true);
    f.advance(500ms);
    ASSERT_TRUE(f.section->isLoading());
    EXPECT_TRUE(f.section->popUpButton()->loadingOverlay()->isVisible());
    f.advance(300ms);
    EXPECT_FALSE(f.section->showsLoadingIndicator());
    f.source.releaseLists();
    test::SettingsWindow::settle();
    EXPECT_FALSE(f.section->isLoading());
    EXPECT_FALSE(f.section->popUpButton()->loadingOverlay()->isVisible());

    // A slow one shows the spinner after 0.35 s.
    f.source.holdLists();
    f.section->setActive(false);
    f.section->setActive(true);
    f.advance(500ms + 350ms);
    EXPECT_TRUE(f.section->showsLoadingIndicator());
    f.source.releaseLists();
    test::SettingsWindow::settle();
}

TEST(RuleBackupSectionTest, AnUnavailableChoiceShowsTheReasonWithoutConfirmation) {
    BackupSectionFixture f;
    const RuleBackupSnapshot broken = test::unavailable(
        test::backup(RuleBackupTier::daily, QStringLiteral("d"), 3, 0), QStringLiteral("Damaged."));
    f.source.list = {test::currentRules(), broken};
    f.advance(500ms);

    f.section->handleSnapshotSelection(broken);

    EXPECT_EQ(f.recorder.calls,
              QStringList{QStringLiteral("Settings - Select Rule Backup backup_tier=daily group_count=0 "
                                         "is_restorable=false rule_count=0")});
    EXPECT_FALSE(f.section->pendingRestoreSnapshot());
    EXPECT_EQ(f.section->confirmationAlert(), nullptr);
    ASSERT_NE(f.section->resultAlert(), nullptr);
    EXPECT_EQ(f.section->resultAlert()->windowTitle(), QStringLiteral("Rule Backup"));
    EXPECT_EQ(f.section->resultAlert()->text(), QStringLiteral("Damaged."));
    EXPECT_EQ(f.section->resultAlert()->textFormat(), Qt::PlainText);
}

TEST(RuleBackupSectionTest, ConfirmationListsFiveTitlesThenAnEllipsis) {
    const auto calendar = test::backupCalendar();
    RuleBackupSnapshot six = test::backup(RuleBackupTier::latest, QStringLiteral("l"), 9, 0, false, 6);
    six.groupTitles = {QStringLiteral("Home")};
    const QStringList lines =
        RuleBackupSettingsSection::restoreConfirmationMessage(six, calendar).split(QStringLiteral("\n\n"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0],
              QStringLiteral("Latest \u00B7 ") + rule_backup_menu::confirmationDate(six.createdAt, calendar));
    EXPECT_EQ(lines[1], QStringLiteral("6 Rules \u00B7 1 Groups"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Schema 1 \u00B7 ")));
    EXPECT_EQ(lines[3], QStringLiteral("Rules: Rule 1, Rule 2, Rule 3, Rule 4, Rule 5, \u2026"));
    EXPECT_EQ(lines[4], QStringLiteral("Groups: Home"));
    EXPECT_EQ(lines[5],
              QStringLiteral("Restoring replaces the complete current Rule set. It does not merge Rules."));

    const RuleBackupSnapshot five = test::backup(RuleBackupTier::latest, QStringLiteral("l"), 9, 0, false, 5);
    const QString message = RuleBackupSettingsSection::restoreConfirmationMessage(five, calendar);
    EXPECT_TRUE(message.contains(QStringLiteral("Rules: Rule 1, Rule 2, Rule 3, Rule 4, Rule 5\n\n")));
    EXPECT_FALSE(message.contains(QStringLiteral("Groups: ")));
}

TEST(RuleBackupSectionTest, RestoreReportsSuccessEvenWhenTheReloadFails) {
    BackupSectionFixture f;
    const RuleBackupSnapshot latest = test::backup(RuleBackupTier::latest, QStringLiteral("l"), 9, 0);
    f.source.list = {test::currentRules(), latest};
    f.advance(500ms);
    f.section->handleSnapshotSelection(latest);
    ASSERT_NE(f.section->confirmationAlert(), nullptr);
    EXPECT_EQ(f.section->confirmationAlert()->windowTitle(), QStringLiteral("Restore this Rule backup?"));

    f.source.listFailure = QStringLiteral("The list failed.");
    f.section->confirmRestore();
    test::SettingsWindow::settle();

    EXPECT_EQ(f.source.restored, QStringList{latest.id});
    EXPECT_EQ(f.source.listCount, 2);
    EXPECT_FALSE(f.section->isRestoring());
    EXPECT_EQ(f.section->resultMessage(), QStringLiteral("Rules were restored successfully."));
    ASSERT_NE(f.section->resultAlert(), nullptr);
    EXPECT_EQ(f.section->resultAlert()->text(), QStringLiteral("Rules were restored successfully."));
    EXPECT_EQ(f.recorder.calls.last(),
              QStringLiteral(
                  "Settings - Click Restore Rule Backup backup_tier=latest group_count=0 is_restorable=true "
                  "rule_count=1"));

    // A failed restore shows its error and does not reload.
    f.section->dismissResult();
    f.source.restoreFailure = QStringLiteral("Rules cannot be saved while a Rule backup is being restored.");
    f.section->handleSnapshotSelection(latest);
    f.section->confirmRestore();
    test::SettingsWindow::settle();
    EXPECT_EQ(f.source.listCount, 2);
    EXPECT_EQ(f.section->resultMessage(),
              QStringLiteral("Rules cannot be saved while a Rule backup is being restored."));
}

TEST(RuleBackupSectionTest, CancelOnlyTracksItsEvent) {
    BackupSectionFixture f;
    const RuleBackupSnapshot latest = test::backup(RuleBackupTier::latest, QStringLiteral("l"), 9, 0);
    f.source.list = {test::currentRules(), latest};
    f.advance(500ms);
    f.section->handleSnapshotSelection(latest);
    f.recorder.calls.clear();
    QMessageBox* box = f.section->confirmationAlert();
    ASSERT_NE(box, nullptr);
    QPushButton* cancel = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Cancel")) {
            cancel = static_cast<QPushButton*>(button);
        }
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    test::SettingsWindow::settle();

    EXPECT_EQ(f.recorder.calls,
              QStringList{QStringLiteral(
                  "Settings - Click Cancel Restore Rule Backup backup_tier=latest group_count=0 "
                  "is_restorable=true rule_count=1")});
    EXPECT_FALSE(f.section->pendingRestoreSnapshot());
    EXPECT_TRUE(f.source.restored.isEmpty());
}

TEST(RuleBackupSectionTest, ShowLogOpensOnAllRunsAndTheFolderLinkOpensTheBackups) {
    BackupSectionFixture f;
    f.logWindow.setScope(ExecutionLogScope::execution(QUuid::createUuid()));
    f.section->openExecutionLogs();
    f.section->openBackupFolder();
    EXPECT_EQ(f.recorder.calls,
              (QStringList{QStringLiteral("Settings - Click Execution Logs"),
                           QStringLiteral("open log window scope=all"),
                           QStringLiteral("Settings - Click Open Backup Folder"),
                           QStringLiteral("open folder /home/u/.local/share/Mivo/Rules/Backups")}));
}

} // namespace
} // namespace mivo
