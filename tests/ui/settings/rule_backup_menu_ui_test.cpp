#include "backup_fixtures.h"
#include "settings_test_support.h"
#include "ui/settings/rule_backup_menu.h"
#include "ui/settings/rule_backup_pop_up_button.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace rule_backup_menu;
using test::backup;

/// "submenu latest: item …" lines, children indented, to compare whole menus.
QStringList outline(const QList<RuleBackupMenuEntry>& entries, const QString& indent = {}) {
    QStringList lines;
    for (const RuleBackupMenuEntry& entry : entries) {
        if (entry.kind == RuleBackupMenuEntry::Kind::submenu) {
            lines << indent + QStringLiteral("submenu ") + entry.id;
            lines << outline(entry.entries, indent + QStringLiteral("  "));
        } else {
            lines << indent + QStringLiteral("item ") + entry.id +
                         (entry.isCurrent ? QStringLiteral(" checked") : QString()) +
                         (entry.snapshot ? QStringLiteral(" selects") : QString()) +
                         (entry.isHidden ? QStringLiteral(" hidden") : QString());
        }
    }
    return lines;
}

TEST(RuleBackupMenuTest, OnlyTheCurrentRulesGiveOneLatestSubmenuWithTheCheckedCurrentItem) {
    const std::vector<RuleBackupSnapshot> list{test::currentRules()};
    const auto entries = backupMenuEntries(list, test::backupCalendar());
    EXPECT_EQ(outline(entries), (QStringList{QStringLiteral("item current:rules.json checked hidden"),
                                             QStringLiteral("submenu latest"),
                                             QStringLiteral("  item current-current:rules.json checked")}));
}

TEST(RuleBackupMenuTest, AMatchingBackupIsCheckedWithoutActionAndTitlesThePopUp) {
    const RuleBackupSnapshot matching = backup(RuleBackupTier::daily, QStringLiteral("d1"), 9, 30, true);
    const std::vector<RuleBackupSnapshot> list{
        test::currentRules(), backup(RuleBackupTier::latest, QStringLiteral("l1"), 15, 59), matching,
        backup(RuleBackupTier::daily, QStringLiteral("d2"), 8, 0, true),
        test::unavailable(backup(RuleBackupTier::weekly, QStringLiteral("w1"), 7, 0),
                          QStringLiteral("Broken"))};
    const auto calendar = test::backupCalendar();
    const auto entries = backupMenuEntries(list, calendar);
    EXPECT_EQ(outline(entries),
              (QStringList{QStringLiteral("item current:rules.json checked hidden"),
                           QStringLiteral("submenu latest"), QStringLiteral("  item latest:l1 selects"),
                           QStringLiteral("submenu daily"), QStringLiteral("  item daily:d1 checked"),
                           QStringLiteral("  item daily:d2 selects"), QStringLiteral("submenu weekly"),
                           QStringLiteral("  item weekly:w1 selects")}));
    EXPECT_EQ(entries.first().title, snapshotLabel(matching, calendar));
    EXPECT_TRUE(entries.last().entries.first().title.endsWith(QStringLiteral(" (Unavailable)")));
    EXPECT_FALSE(snapshotLabel(matching, calendar).endsWith(QStringLiteral(")")));

    // No latest backup while another tier matches: "Latest" is still listed, empty.
    const auto withoutLatest = backupMenuEntries({test::currentRules(), matching}, calendar);
    EXPECT_EQ(withoutLatest[1].id, QStringLiteral("latest"));
    EXPECT_TRUE(withoutLatest[1].entries.isEmpty());
}

TEST(RuleBackupMenuTest, MinuteBackupsFallIntoHourSubmenusLatestFirst) {
    const std::vector<RuleBackupSnapshot> list{test::currentRules(),
                                               backup(RuleBackupTier::minutes, QStringLiteral("m4"), 15, 40),
                                               backup(RuleBackupTier::minutes, QStringLiteral("m3"), 15, 10),
                                               backup(RuleBackupTier::minutes, QStringLiteral("m2"), 15, 0),
                                               backup(RuleBackupTier::minutes, QStringLiteral("m1"), 14, 59),
                                               backup(RuleBackupTier::hourly, QStringLiteral("h1"), 3, 0)};
    const auto entries = backupMenuEntries(list, test::backupCalendar());
    const QDateTime three(QDate(2026, 12, 17), QTime(15, 0), QTimeZone::utc());
    const QDateTime two(QDate(2026, 12, 17), QTime(14, 0), QTimeZone::utc());
    const QDateTime day(QDate(2026, 12, 17), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(outline(entries.mid(2)),
              (QStringList{QStringLiteral("submenu minutes"),
                           QStringLiteral("  submenu minutes-") + referenceDateSeconds(three),
                           QStringLiteral("    item minutes:m4 selects"),
                           QStringLiteral("    item minutes:m3 selects"),
                           QStringLiteral("    item minutes:m2 selects"),
                           QStringLiteral("  submenu minutes-") + referenceDateSeconds(two),
                           QStringLiteral("    item minutes:m1 selects"), QStringLiteral("submenu hourly"),
                           QStringLiteral("  submenu hourly-") + referenceDateSeconds(day),
                           QStringLiteral("    item hourly:h1 selects")}));
    EXPECT_EQ(referenceDateSeconds(QDateTime(QDate(2001, 1, 1), QTime(1, 0), QTimeZone::utc())),
              QStringLiteral("3600.0"));
}

TEST(RuleBackupMenuTest, TitlePreviewListsFiveThenAnEllipsis) {
    struct Case {
        int count;
        QString expected;
    };
    for (const Case& c : {Case{0, QString()}, Case{5, QStringLiteral("1, 2, 3, 4, 5")},
                          Case{6, QStringLiteral("1, 2, 3, 4, 5, \u2026")}}) {
        QStringList titles;
        for (int i = 1; i <= c.count; ++i) {
            titles << QString::number(i);
        }
        EXPECT_EQ(titlePreview(titles), c.expected) << c.count;
    }
}

TEST(RuleBackupPopUpButtonTest, ChoosingCallsBackOnlyForItemsWithABackup) {
    test::SettingsWindow window;
    auto* button = new RuleBackupPopUpButton;
    QStringList chosen;
    const std::vector<RuleBackupSnapshot> list{test::currentRules(),
                                               backup(RuleBackupTier::latest, QStringLiteral("l&1"), 15, 0)};
    button->configure({QStringLiteral("Now"), backupMenuEntries(list, test::backupCalendar()), false, false,
                       [&](const RuleBackupSnapshot& s) {
                           chosen << s.id;
                       }});
    window.show(button);

    QMenu* menu = button->menu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_FALSE(menu->actions()[0]->isVisible());
    QMenu* latest = menu->actions()[1]->menu();
    ASSERT_NE(latest, nullptr);
    ASSERT_EQ(latest->actions().size(), 2);
    EXPECT_TRUE(latest->actions()[0]->isChecked());
    latest->actions()[0]->trigger();
    latest->actions()[1]->trigger();
    button->selectSnapshot(QStringLiteral("unknown"));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("latest:l&1")});
    EXPECT_FALSE(button->loadingOverlay()->isVisible());
}

TEST(RuleBackupPopUpButtonTest, LoadingWithoutEntriesPadsTheTitleDropsTheArrowAndBlocksClicks) {
    test::SettingsWindow window;
    auto* button = new RuleBackupPopUpButton;
    window.show(button);
    button->configure({QStringLiteral("Loading backups…"), {}, true, true, {}});
    test::SettingsWindow::settle();

    ASSERT_EQ(button->menu()->actions().size(), 1);
    EXPECT_EQ(button->menu()->actions()[0]->text(), QStringLiteral("Loading backups…\u00A0\u00A0\u00A0"));
    EXPECT_FALSE(button->showsArrow());
    EXPECT_TRUE(button->loadingOverlay()->isVisible());
    EXPECT_EQ(button->loadingOverlay()->geometry(), button->rect());
    ASSERT_TRUE(button->loadingIndicator()->isVisible());
    const QRect spinner(button->loadingIndicator()->mapTo(button, QPoint(0, 0)),
                        button->loadingIndicator()->size());
    EXPECT_EQ(spinner.size(), QSize(12, 12));
    EXPECT_EQ(button->width() - (spinner.right() + 1), 7);
    EXPECT_EQ(button->childAt(button->rect().center()), button->loadingOverlay());

    // The spinner lives in the overlay: with interaction allowed it stays out of sight.
    button->configure({QStringLiteral("Loading backups…"), {}, false, true, {}});
    test::SettingsWindow::settle();
    EXPECT_FALSE(button->loadingIndicator()->isVisible());
    EXPECT_FALSE(button->showsArrow());
}

} // namespace
} // namespace mivo
