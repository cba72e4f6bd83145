#include "../../widgets/widget_screenshots.h"
#include "sidebar_ui_fixture.h"
#include "ui/canvas/rule_flow_node_pieces.h"
#include "ui/sidebar/sidebar_rename_field.h"
#include "ui/sidebar/sidebar_row_painter.h"
#include "widgets/controls/automation_buttons.h"
#include "widgets/controls/automation_icon_button.h"
#include "widgets/controls/automation_incomplete_indicator.h"
#include "widgets/controls/automation_link_button.h"
#include "widgets/controls/feedback_icon_button.h"
#include "widgets/controls/floating_context_menu.h"
#include "widgets/controls/instant_tooltip.h"
#include "widgets/environment/ui_environment.h"
#include "widgets/theme/app_palette.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace mivo {
namespace {

using test::sidebarGroup;
using test::sidebarID;
using test::sidebarRule;

struct SidebarPane : ::testing::Test, test::SidebarPaneFixture {
    QString id(int n) const { return uuidText(sidebarID(n)); }

    /// Opens the row's menu as a secondary click does; returns it.
    QMenu* openMenu(int n) {
        const QPoint at = rowPoint(n);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &event);
        return list().openMenu();
    }
    static QAction* action(QMenu* menu, const QString& title) {
        for (QAction* candidate : menu->actions()) {
            if (candidate->iconText() == title) {
                return candidate;
            }
        }
        return nullptr;
    }
    void beginRenaming(int n) {
        model->beginRuleRename(sidebarID(n));
        recorder.calls.clear();
        settle();
    }
    SidebarRenameField& field() const { return list().renameField(); }
};

TEST_F(SidebarPane, RowMenuOpensAfterItsReport) {
    AutomationRule disabled = sidebarRule(2, "off");
    disabled.isEnabled = false;
    model->setRules({sidebarRule(1, "on"), disabled});
    QCoreApplication::processEvents();
    std::optional<bool> menuOpenAtReport;
    recorder.afterEvent = [&] {
        menuOpenAtReport = list().openMenu() && list().openMenu()->isVisible();
    };
    QMenu* menu = openMenu(1);
    recorder.afterEvent = nullptr;
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuOpenAtReport, false);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(recorder.calls, (QStringList{"event Sidebar - Open Rule Context Menu rule_id=" + id(1)}));
    QStringList titles;
    for (QAction* a : menu->actions()) {
        titles << (a->isSeparator() ? QStringLiteral("---") : a->iconText());
    }
    EXPECT_EQ(titles, (QStringList{"Rename", "Duplicate", "Add to Group", "Disable", "---", "Delete"}));
    EXPECT_EQ(FloatingContextMenuMenuController::tint(menu->actions()[5]), destructiveMenuColor);
    menu->close();
    menu = openMenu(2);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(action(menu, "Enable"));
    menu->close();
}

TEST_F(SidebarPane, AddToGroupFromTheMenu) {
    model->setGroups({sidebarGroup(10, "A", 1), sidebarGroup(11, "R&D", 2)});
    model->setRules({sidebarRule(1, "root", std::nullopt, 0.5)});
    QCoreApplication::processEvents();
    QMenu* menu = openMenu(1);
    ASSERT_TRUE(menu);
    QMenu* groups = action(menu, "Add to Group")->menu();
    ASSERT_TRUE(groups);
    QStringList titles;
    for (QAction* a : groups->actions()) {
        titles << a->iconText();
    }
    EXPECT_EQ(titles, (QStringList{"A", "R&D"}));

    model->beginRuleRename(sidebarID(1));
    recorder.calls.clear();
    action(groups, "A")->trigger();
    EXPECT_FALSE(model->renamingRuleID());
    EXPECT_EQ(recorder.calls, (QStringList{"onMoveRuleToGroup " + id(1) + " " + id(10) + " none 0 1",
                                           "event Sidebar - Move Rule from_location=ungrouped rule_id=" +
                                               id(1) + " to_group_id=" + id(10) + " to_location=group"}));
    menu->close();
}

TEST_F(SidebarPane, ClicksSelectRulesAndToggleGroups) {
    model->setGroups({sidebarGroup(9, "G", 2)});
    model->setRules({sidebarRule(1, "a", std::nullopt, 1), sidebarRule(2, "in", sidebarID(9))});
    QCoreApplication::processEvents();
    EXPECT_EQ(list().listModel().data(list().listModel().index(1), AutomationsSidebarListModel::KindRole),
              "group");
    EXPECT_EQ(list().listModel().data(list().listModel().index(1), Qt::DisplayRole), "G");
    EXPECT_EQ(list().rowRect(0).height(), 32);

    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(1));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(9));
    EXPECT_EQ(list().listModel().rowCount(), 3);
    EXPECT_EQ(list().rowRect(2).left() - list().rowRect(1).left(), 0);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(9));
    EXPECT_EQ(recorder.calls, (QStringList{"event Sidebar - Click Rule rule_id=" + id(1), "onSelect " + id(1),
                                           "event Sidebar - Click Expand Group group_id=" + id(9),
                                           "event Sidebar - Click Collapse Group group_id=" + id(9)}));
}

TEST_F(SidebarPane, AnEditOfOneRuleChangesItsRowAloneAndAMoveResetsTheList) {
    model->setRules({sidebarRule(1, "a", std::nullopt, 1), sidebarRule(2, "b", std::nullopt, 2),
                     sidebarRule(3, "c", std::nullopt, 3)});
    QCoreApplication::processEvents();
    AutomationsSidebarListModel& rows = list().listModel();
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);

    ASSERT_TRUE(model->updateRule(sidebarRule(2, "renamed", std::nullopt, 2), std::nullopt));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(rows.data(rows.index(1), Qt::DisplayRole), "renamed");
    EXPECT_EQ(rows.sidebarRows(), model->rows());
    // The same edit again changes nothing.
    ASSERT_TRUE(model->updateRule(sidebarRule(2, "renamed", std::nullopt, 2), std::nullopt));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(model->updateRule(sidebarRule(7, "unknown"), std::nullopt));

    // A rule that moves is sorted again: the rows follow it.
    ASSERT_TRUE(model->updateRule(sidebarRule(1, "a", std::nullopt, 4), std::nullopt));
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(rows.data(rows.index(2), Qt::DisplayRole), "a");
    EXPECT_EQ(rows.sidebarRows(), model->rows());
}

TEST_F(SidebarPane, ReordersSlideByIdentifierAndRetitlesDoNot) {
    model->setRules({sidebarRule(1, "a", std::nullopt, 1), sidebarRule(2, "b", std::nullopt, 2)});
    QTest::qWait(400);
    EXPECT_FALSE(list().isAnimating());
    model->setRules({sidebarRule(1, "renamed", std::nullopt, 1), sidebarRule(2, "b", std::nullopt, 2)});
    EXPECT_FALSE(list().isAnimating());

    // Both rows move: each slides from where it stood to its new place, then rests there.
    model->setRules({sidebarRule(1, "renamed", std::nullopt, 3), sidebarRule(2, "b", std::nullopt, 2)});
    EXPECT_TRUE(list().isAnimating());
    EXPECT_EQ(model->rowIndex(sidebarID(2)), 0);
    QTest::qWait(400);
    EXPECT_FALSE(list().isAnimating());
}

TEST_F(SidebarPane, RenameCommitsTrimmedAndCancelsBlankOrEscape) {
    model->setRules({sidebarRule(1, "Old"), sidebarRule(2, "Other", std::nullopt, 1)});
    beginRenaming(1);
    ASSERT_TRUE(field().isVisible());
    EXPECT_EQ(field().objectName(), "automation.sidebar-rename-field");
    EXPECT_TRUE(field().lineEdit()->hasFocus());
    field().lineEdit()->setText(" Trip ");
    QTest::keyClick(field().lineEdit(), Qt::Key_Return);
    EXPECT_EQ(recorder.calls, (QStringList{"onRename " + id(1) + " Trip"}));
    EXPECT_FALSE(field().isVisible());

    for (const bool escape : {false, true}) {
        beginRenaming(1);
        field().lineEdit()->setText(escape ? "Typed" : "   ");
        QTest::keyClick(field().lineEdit(), escape ? Qt::Key_Escape : Qt::Key_Return);
        EXPECT_TRUE(recorder.calls.isEmpty()) << recorder.calls.join('\n').toStdString();
        EXPECT_FALSE(model->renamingRuleID());
        EXPECT_EQ(field().text(), "Old");
    }
}

TEST_F(SidebarPane, OutsidePressesCommitAndStillArrive) {
    model->setRules({sidebarRule(1, "Old"), sidebarRule(2, "Other", std::nullopt, 1)});
    // A press inside the padded frame, in its 6-point padding, keeps editing.
    beginRenaming(1);
    QTest::mouseClick(&field(), Qt::LeftButton, {}, QPoint(2, 13));
    settle();
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_TRUE(field().isEditing());
    EXPECT_TRUE(field().lineEdit()->hasFocus());

    // A right press elsewhere in the same row commits.
    const QRectF row = list().rowRect(model->rowIndex(sidebarID(1)));
    QTest::mouseClick(viewport(), Qt::RightButton, {}, QPointF(row.right() - 3, row.center().y()).toPoint());
    settle();
    EXPECT_EQ(recorder.calls.value(0), "onRename " + id(1) + " Old");

    // A left press on another row commits first, then acts on that row.
    beginRenaming(1);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(2));
    settle();
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(recorder.calls,
              (QStringList{"onRename " + id(1) + " Old", "event Sidebar - Click Rule rule_id=" + id(2),
                           "onSelect " + id(2)}));
}

TEST_F(SidebarPane, APressBeforeFocusLandsCommitsNothing) {
    model->setRules({sidebarRule(1, "Old"), sidebarRule(2, "Other", std::nullopt, 1)});
    model->beginRuleRename(sidebarID(1));
    recorder.calls.clear();
    QTest::mousePress(viewport(), Qt::RightButton, {}, rowPoint(2));
    settle();
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_TRUE(field().isEditing());
    QTest::mouseRelease(viewport(), Qt::RightButton, {}, rowPoint(2));
}

TEST_F(SidebarPane, RenameKeepsTypingAndMovesToAGroup) {
    model->setGroups({sidebarGroup(9, "G", 5)});
    model->setRules({sidebarRule(1, "Old")});
    beginRenaming(1);
    field().lineEdit()->setText("Typed");
    model->setRules({sidebarRule(1, "Changed elsewhere")});
    settle();
    EXPECT_EQ(field().text(), "Typed");

    model->beginGroupRename(sidebarID(9));
    settle();
    EXPECT_FALSE(model->renamingRuleID());
    EXPECT_EQ(field().rowID(), sidebarID(9));
    EXPECT_EQ(field().text(), "G");
    QTest::keyClick(field().lineEdit(), Qt::Key_Return);
    EXPECT_EQ(recorder.calls.last(), "onRenameGroup " + id(9) + " G");
}

TEST_F(SidebarPane, PlaceholderAndHelpTip) {
    EXPECT_TRUE(model->showsPlaceholder());
    EXPECT_FALSE(pane->helpTip().isShown());
    model->setRules({sidebarRule(1, "a")});
    settle();
    ASSERT_TRUE(pane->helpTip().isShown());
    // Once faded in, the tip is drawn directly, not through a pixmap every repaint around it.
    QElapsedTimer fading;
    fading.start();
    while (pane->helpTip().graphicsEffect() != nullptr && fading.elapsed() < 10000) {
        QTest::qWait(10);
    }
    EXPECT_EQ(pane->helpTip().graphicsEffect(), nullptr);
    EXPECT_TRUE(pane->helpTip().isVisible());
    QTest::mouseClick(pane->helpTip().gotItButton(), Qt::LeftButton, {},
                      pane->helpTip().gotItButton()->rect().center());
    EXPECT_EQ(recorder.calls, (QStringList{"event Sidebar - Click Dismiss Reorder Tip"}));
    EXPECT_FALSE(pane->helpTip().isShown());
    EXPECT_TRUE(settings.boolValue("dismissesSidebarHelpTip"));
}

TEST_F(SidebarPane, ASelectedRuleBelowTheShownRowsIsScrolledIntoView) {
    std::vector<AutomationRule> rules;
    for (int n = 1; n <= 40; ++n) {
        rules.push_back(sidebarRule(n, QStringLiteral("Rule %1").arg(n), std::nullopt, n));
    }
    model->setRules(rules);
    settle();
    QScrollBar& bar = *list().verticalScrollBar();
    ASSERT_EQ(bar.value(), 0);
    ASSERT_GT(bar.maximum(), 0) << "more rules than the list shows";
    const auto inView = [&](int n) {
        const QRectF row = list().rowRect(model->rowIndex(sidebarID(n)));
        return row.top() >= 0 && row.bottom() <= viewport()->height();
    };
    // As Add Rule leaves it: a new rule at the end, selected; the rows and the selection come in
    // either order.
    for (const bool selectedFirst : {false, true}) {
        SCOPED_TRACE(selectedFirst);
        const int added = selectedFirst ? 42 : 41;
        model->setSelectedRuleID(sidebarID(1));
        settle();
        ASSERT_EQ(bar.value(), 0);
        rules.push_back(sidebarRule(added, QStringLiteral("New Rule"), std::nullopt, added));
        if (selectedFirst) {
            model->setSelectedRuleID(sidebarID(added));
            model->setRules(rules);
        } else {
            model->setRules(rules);
            model->setSelectedRuleID(sidebarID(added));
        }
        settle();
        EXPECT_TRUE(inView(added)) << "scrolled to " << bar.value() << " of " << bar.maximum();
    }
    // A row already in view stays where it is; one above the view comes down into it.
    const int scrolled = bar.value();
    model->setSelectedRuleID(sidebarID(40));
    settle();
    EXPECT_EQ(bar.value(), scrolled);
    model->setSelectedRuleID(sidebarID(2));
    settle();
    EXPECT_TRUE(inView(2));
}

TEST_F(SidebarPane, IncompleteTooltipReportsOncePerRule) {
    model->setRules({sidebarRule(1, "Broken")});
    model->setValidationResults(
        {{sidebarID(1),
          RuleValidationResult{{RuleValidationIssue::error(std::nullopt, std::nullopt, "x")}}}});
    settle();
    const int index = model->rowIndex(sidebarID(1));
    const auto layout = SidebarRowLayout::make(list().listModel().sidebarRow(index), list().rowRect(index));
    ASSERT_TRUE(layout.indicatorFrame);
    const QPoint marker = layout.indicatorFrame->center().toPoint();
    for (int i = 0; i < 3; ++i) {
        QTest::mouseMove(viewport(), rowPoint(1, 5));
        QTest::mouseMove(viewport(), marker);
        EXPECT_TRUE(list().incompleteTooltip().controller().isTooltipVisible());
        const_cast<InstantTooltipController&>(list().incompleteTooltip().controller()).hideTooltip();
    }
    EXPECT_EQ(recorder.calls, (QStringList{"event Sidebar - Hover Incomplete Rule rule_id=" + id(1)}));

    // No marker while renaming.
    model->beginRuleRename(sidebarID(1));
    EXPECT_FALSE(
        SidebarRowLayout::make(list().listModel().sidebarRow(index), list().rowRect(index)).indicatorFrame);
}

TEST(WontRunMark, IsEvenAllRoundAndNotAnArcOverATrackWhereverItIsShown) {
    // Drawn eight times over, the ink of each quarter of the ring: an arc that reads as a
    // spinner leaves one quarter far fainter than the others. The sidebar's row, the canvas
    // node's badge and the widget the drawer's rows and the rule's status toast show.
    struct Case {
        const char* where;
        int side;
        std::function<void(QPainter&)> paint;
    };
    const AutomationIncompleteIndicatorConfiguration sidebar = sidebarIncompleteIndicator();
    const std::vector<Case> cases = {
        {"sidebar", 12,
         [&](QPainter& painter) {
             paintAutomationIncompleteIndicator(painter, QPointF(1.75, 1.75), sidebar, Qt::black);
         }},
        {"canvas badge", int(std::ceil(RuleFlowNodeWarningBadge::size)),
         [](QPainter& painter) {
             RuleFlowNodeWarningBadge::paint(painter, QPointF(0, 0), AppPalette::light());
         }},
        {"indicator widget", 9,
         [](QPainter& painter) {
             AutomationIncompleteIndicator indicator(
                 AutomationIncompleteIndicatorConfiguration::wontRunMark());
             indicator.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
         }},
    };
    for (const Case& c : cases) {
        constexpr int zoom = 8;
        const int side = c.side * zoom;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.scale(zoom, zoom);
            c.paint(painter);
        }
        std::array<double, 4> quarters{};
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int quarter = (x < side / 2 ? 0 : 1) + (y < side / 2 ? 0 : 2);
                quarters[std::size_t(quarter)] += qAlpha(image.pixel(x, y));
            }
        }
        const auto [least, most] = std::minmax_element(quarters.begin(), quarters.end());
        ASSERT_GT(*most, 0) << c.where;
        EXPECT_GT(*least / *most, 0.8) << c.where << ": " << quarters[0] << " " << quarters[1] << " "
                                       << quarters[2] << " " << quarters[3];
    }
}

TEST_F(SidebarPane, HeaderAndFooterButtons) {
    const SidebarHeader& header = pane->header();
    QLabel* title = header.sectionTitle();
    EXPECT_EQ(title->text(), "Rules");
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(150, 151, 151));
    EXPECT_EQ(title->mapTo(pane, title->contentsRect().topLeft()).x(), 16);
    AutomationIconButton* settingsButton = pane->footer().settingsButton();
    EXPECT_EQ(settingsButton->mapTo(pane, QPoint(0, 0)).x(), 8);
    EXPECT_EQ(settingsButton->objectName(), "automation.settings");
    EXPECT_EQ(header.addGroupButton()->objectName(), "automation.add-group");
    EXPECT_EQ(header.addGroupButton()->displayedTitle(), "");
    EXPECT_EQ(header.addGroupButton()->toolTip(), "New Group");
    EXPECT_EQ(header.addRuleButton()->objectName(), "automation.add-rule");
    EXPECT_EQ(header.addRuleButton()->toolTip(), "Add Automation");

    auto click = [](QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    };
    click(header.addRuleButton());
    click(header.addGroupButton());
    click(settingsButton);
    click(pane->footer().galleryButton());
    pane->footer().feedbackButton()->click();
    EXPECT_EQ(recorder.calls,
              (QStringList{"event Sidebar - Click Add Rule", "onAdd", "event Sidebar - Click Add Group",
                           "onAddGroup", "event Sidebar - Click Settings", "onOpenSettings",
                           "event Sidebar - Click Rule Gallery", "open https://mivo.app/rule-gallery",
                           "event Sidebar - Click Feedback", "open mailto:feedback@mivo.app"}));

    model->setContentMode(MainContentMode::settings);
    EXPECT_TRUE(settingsButton->state().configuration().isActive);
    EXPECT_FALSE(InstantTooltipAnchor::presentationEnabled(pane->footer().feedbackButton()));
    model->setContentMode(MainContentMode::rules);
    EXPECT_FALSE(settingsButton->state().configuration().isActive);
    EXPECT_TRUE(InstantTooltipAnchor::presentationEnabled(pane->footer().feedbackButton()));
}

TEST_F(SidebarPane, FollowsAnEnvironmentChange) {
    model->setRules({sidebarRule(1, "a")});
    settle();
    ASSERT_TRUE(pane->helpTip().isShown());
    UiEnvironment::set(*root, UiEnvironment::of(root.get()));
    UiEnvironment::set(*root, UiEnvironment::of(root.get()).withPalette(AppPalette::dark()));
    settle();
    EXPECT_EQ(pane->footer().settingsButton()->state().configuration().activeBackground,
              AppPalette::dark().sidebar.iconActiveBackground);
    EXPECT_TRUE(pane->helpTip().isShown());
}

TEST(SidebarDarkPane, SectionTitleKeepsItsGrey) {
    test::SidebarPaneFixture dark(QStringLiteral("dark"));
    EXPECT_EQ(dark.pane->header().sectionTitle()->palette().color(QPalette::WindowText),
              QColor(150, 151, 151));
}

TEST(SidebarDragPreview, FixedWidthOneRow) {
    test::pinTestFont();
    const QPixmap rule =
        ruleSidebarDragPreview(QString(200, QLatin1Char('W')), true, true,
                               AutomationsSidebarMetrics::ruleContentInsets(true), AppPalette::light());
    EXPECT_EQ(rule.size(), QSize(172, 32));
    EXPECT_EQ(
        groupSidebarDragPreview("", AutomationsSidebarMetrics::rowContentInsets, AppPalette::dark()).size(),
        QSize(172, 32));
}

TEST(SidebarScreenshots, LightAndDark) {
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        test::SidebarPaneFixture fixture(theme, {260, 520});
        AutomationsSidebarModel& model = *fixture.model;
        AutomationRule disabled = sidebarRule(3, "Mute at night", sidebarID(20), 100);
        disabled.isEnabled = false;
        model.setGroups({sidebarGroup(20, "Evening", 2), sidebarGroup(21, "Work", 3)});
        model.setRules({sidebarRule(1, "Open mail on login", std::nullopt, 1),
                        sidebarRule(2, "Tidy downloads"), disabled,
                        sidebarRule(4, "Dim screen", sidebarID(20), 200),
                        sidebarRule(5, "Start timer", sidebarID(21))});
        model.setExpandedGroupIDs({sidebarID(20)});
        model.setSelectedRuleID(sidebarID(3));
        model.setValidationResults(
            {{sidebarID(2),
              RuleValidationResult{{RuleValidationIssue::error(std::nullopt, std::nullopt, "x")}}}});
        model.beginRuleRename(sidebarID(4));
        test::SidebarPaneFixture::settle();
        QTest::qWait(400);
        test::saveWidgetScreenshot(*fixture.pane, QStringLiteral("sidebar_") + theme);
    }
}

} // namespace
} // namespace mivo
