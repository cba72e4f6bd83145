#include "themed_window.h"
#include "widgets/controls/floating_context_menu.h"
#include "widgets/controls/native_menu_button.h"
#include "widgets/theme/system_font.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using Role = FloatingContextMenuItem::Role;
using test::ThemedWindow;

FloatingContextMenuItem item(QString title, Role role = Role::normal, std::function<void()> action = {}) {
    FloatingContextMenuItem made;
    made.title = std::move(title);
    made.role = role;
    made.action = std::move(action);
    return made;
}

QWidget* rowOf(QAction* action) {
    auto* widgetAction = qobject_cast<QWidgetAction*>(action);
    return widgetAction ? widgetAction->defaultWidget() : nullptr;
}

struct MenuTest : ::testing::Test {
    ThemedWindow window;
    FloatingContextMenuMenuController controller;

    QMenu* build(const QList<FloatingContextMenuItem>& items) {
        return controller.makeMenu(items, window.root.get());
    }
};

TEST_F(MenuTest, TitlesAsWrittenActionsAndSeparators) {
    int runs = 0;
    const auto& separator = FloatingContextMenuItem::sharedSeparator();
    QMenu* menu = build({item("R&D", Role::normal, [&] { ++runs; }), separator, item("Nothing"), separator});
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    // "&" is no mnemonic marker: the title shows as written.
    EXPECT_EQ(actions[0]->text(), "R&&D");
    EXPECT_EQ(actions[0]->iconText(), "R&D");
    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_FALSE(controller.itemID(actions[1]));
    EXPECT_EQ(controller.itemID(actions[0]), controller.items()[0].id);
}

TEST_F(MenuTest, SubmenusOnlyWhereListed) {
    FloatingContextMenuItem parent = item("Move to");
    parent.submenuItems = QList<FloatingContextMenuItem>{};
    QMenu* menu = build({parent, item("Plain")});
    ASSERT_TRUE(menu->actions()[0]->menu());
    EXPECT_TRUE(menu->actions()[0]->menu()->actions().isEmpty());
    EXPECT_FALSE(menu->actions()[1]->menu());
}

TEST_F(MenuTest, ThreeLevelsOpenedAtTheRightEdgeStayOnScreenAndOffEachOther) {
    FloatingContextMenuItem found = item("Step 2: Found Files");
    found.submenuItems = QList<FloatingContextMenuItem>{item("Found Files"), item("First Found File")};
    FloatingContextMenuItem variable = item("File or Folder Variable");
    variable.submenuItems = QList<FloatingContextMenuItem>{found, item("Input Files")};
    QMenu* first = build({item("Choose File or Folder…"), variable});
    const QRect screen = first->screen()->availableGeometry();
    // Close enough to the right edge that the second level has to open on the left.
    first->popup(QPoint(screen.right() - first->sizeHint().width() - 40, screen.top() + 100));
    ASSERT_TRUE(first->isVisible());
    first->setActiveAction(first->actions()[1]);
    QTest::keyClick(first, Qt::Key_Right);
    QMenu* second = first->actions()[1]->menu();
    ASSERT_TRUE(second->isVisible());
    second->setActiveAction(second->actions()[0]);
    QTest::keyClick(second, Qt::Key_Right);
    QMenu* third = second->actions()[0]->menu();
    ASSERT_TRUE(third->isVisible());

    const QList<QMenu*> menus{first, second, third};
    for (int index = 0; index < menus.size(); ++index) {
        const QRect frame = menus[index]->geometry();
        EXPECT_TRUE(screen.contains(frame)) << "level " << index + 1 << " is inside the screen";
        for (int other = 0; other < index; ++other) {
            EXPECT_FALSE(frame.intersects(menus[other]->geometry()))
                << "level " << index + 1 << " covers level " << other + 1;
        }
    }
    EXPECT_LT(second->geometry().right(), first->geometry().left());
    EXPECT_LT(third->geometry().right(), second->geometry().left());
    first->close();
}

TEST_F(MenuTest, DestructiveItemsFollowTheTopLevelHighlight) {
    FloatingContextMenuItem nested = item("Delete Group", Role::destructive);
    FloatingContextMenuItem more = item("More");
    more.submenuItems = QList<FloatingContextMenuItem>{nested};
    QMenu* menu =
        build({item("Delete", Role::destructive), item("Remove", Role::destructive), item("Edit"), more});
    const QList<QAction*> actions = menu->actions();
    QAction* inner = actions[3]->menu()->actions()[0];
    const QColor white(Qt::white);
    EXPECT_EQ(FloatingContextMenuMenuController::tint(actions[0]), destructiveMenuColor);
    EXPECT_EQ(FloatingContextMenuMenuController::tint(inner), destructiveMenuColor);
    EXPECT_FALSE(FloatingContextMenuMenuController::tint(actions[2]));

    menu->popup(QPoint(10, 10));
    menu->setActiveAction(actions[0]);
    EXPECT_EQ(FloatingContextMenuMenuController::tint(actions[0]), white);
    EXPECT_EQ(FloatingContextMenuMenuController::tint(actions[1]), destructiveMenuColor);
    menu->setActiveAction(actions[2]);
    EXPECT_EQ(FloatingContextMenuMenuController::tint(actions[0]), destructiveMenuColor);
    EXPECT_EQ(FloatingContextMenuMenuController::tint(actions[1]), destructiveMenuColor);
    // Only top-level items follow the highlight.
    controller.menuWillHighlightItem(actions[3]->menu(), inner);
    EXPECT_EQ(FloatingContextMenuMenuController::tint(inner), destructiveMenuColor);

    menu->setActiveAction(actions[1]);
    EXPECT_EQ(FloatingContextMenuMenuController::tint(actions[1]), white);
    menu->hide();
    EXPECT_EQ(FloatingContextMenuMenuController::tint(actions[1]), destructiveMenuColor);
}

TEST_F(MenuTest, InformationalRows) {
    FloatingContextMenuItem wrapped =
        item("This rule runs only while Mivo is open and the trigger below stays available to it",
             Role::informational);
    wrapped.customMaximumWidth = 200;
    FloatingContextMenuItem line = item("Read only", Role::informational);
    QMenu* menu = build({wrapped, line});
    QAction* first = menu->actions()[0];
    EXPECT_FALSE(first->isEnabled());
    QWidget* wrappedRow = rowOf(first);
    ASSERT_TRUE(wrappedRow);
    EXPECT_EQ(wrappedRow->width(), 200);
    // Wrapped within 175 points: the row is as high as the text at that width, plus 2.
    const QFontMetricsF metrics(systemFont(11));
    const qreal wrappedHeight =
        metrics.boundingRect(QRectF(0, 0, 175, 1e6), Qt::TextWordWrap, wrapped.title).height();
    EXPECT_GT(wrappedHeight, 2 * metrics.height());
    EXPECT_EQ(wrappedRow->height(), qCeil(wrappedHeight) + 2);

    QWidget* lineRow = rowOf(menu->actions()[1]);
    ASSERT_TRUE(lineRow);
    EXPECT_EQ(lineRow->height(), 22);
    const qreal label = QFontMetricsF(systemFont(11)).size(Qt::TextSingleLine, "Read only").width();
    EXPECT_EQ(lineRow->width(), qCeil(label + 25));
}

TEST_F(MenuTest, UnavailableAndIncompleteLinkItemsDoNothing) {
    int runs = 0;
    FloatingContextMenuItem unavailable = item("Pinned", Role::unavailable, [&] { ++runs; });
    unavailable.isSelected = true;
    unavailable.isEnabled = true;
    FloatingContextMenuItem link = item("Open help", Role::link, [&] { ++runs; });
    link.customMaximumWidth = 200;
    QMenu* menu = build({unavailable, link});
    QAction* pinned = menu->actions()[0];
    EXPECT_FALSE(pinned->isEnabled());
    EXPECT_TRUE(pinned->isChecked());
    pinned->trigger();
    // Without a font size the link is an ordinary title that does nothing.
    QAction* plain = menu->actions()[1];
    EXPECT_FALSE(rowOf(plain));
    EXPECT_EQ(plain->text(), "Open help");
    plain->trigger();
    EXPECT_EQ(runs, 0);
}

TEST_F(MenuTest, LinkRowClosesTheMenuBeforeItsAction) {
    QMenu* menu = nullptr;
    bool menuWasOpen = true;
    FloatingContextMenuItem link = item("Open help", Role::link, [&] { menuWasOpen = menu->isVisible(); });
    link.customMaximumWidth = 200;
    link.customFontSize = 12;
    menu = build({link});
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(menu->isVisible());
    QWidget* row = rowOf(menu->actions()[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->size(), QSize(200, 22));
    QWidget* button = row->findChild<QWidget*>();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 5, 11));
    EXPECT_FALSE(menuWasOpen);
}

TEST_F(MenuTest, RegionOpensOnlyOnAContextMenuRequestAfterOnOpen) {
    QStringList calls;
    auto* target = new QWidget(window.root.get());
    target->resize(100, 40);
    int clicks = 0;
    struct ClickCounter : QObject {
        int& clicks;
        explicit ClickCounter(int& c)
            : clicks(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            clicks += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter(clicks);
    target->installEventFilter(&counter);
    auto* region = new FloatingContextMenuRegion(*target, {item("Rename")}, [&] { calls << "onOpen"; });
    window.root->show();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(region->openMenu());
    EXPECT_EQ(clicks, 1);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &request);
    EXPECT_EQ(calls, QStringList{"onOpen"});
    ASSERT_TRUE(region->openMenu());
    EXPECT_EQ(region->openMenu()->actions()[0]->text(), "Rename");
    region->openMenu()->close();
}

TEST_F(MenuTest, ButtonMenuOpensAtItsTrailingTopCorner) {
    EXPECT_EQ(FloatingContextMenuButton::menuLocation({24, 24}), QPointF(18, -2));
    EXPECT_EQ(FloatingContextMenuButton::menuLocation({80, 30}), QPointF(74, -2));
}

TEST_F(MenuTest, NativeMenuButtonReportsHoverToItsLabel) {
    auto* label = new QLabel("Every day", window.root.get());
    EXPECT_FALSE(NativeMenuButton::isHovering(label));
    auto* button = new NativeMenuButton({item("Every day")}, NativeMenuPresentationAnchor::controlLeading,
                                        NativeMenuButtonHoverRegion::trailing(21), label, window.root.get());
    button->resize(100, 24);
    window.root->show();
    QTest::mouseMove(button, QPoint(50, 10));
    EXPECT_FALSE(NativeMenuButton::isHovering(label));
    QTest::mouseMove(button, QPoint(90, 10));
    EXPECT_TRUE(NativeMenuButton::isHovering(label));
    button->setHoverRegion(NativeMenuButtonHoverRegion::none());
    EXPECT_FALSE(NativeMenuButton::isHovering(label));
    QMenu* menu = button->showMenu();
    EXPECT_EQ(menu->actions()[0]->text(), "Every day");
    menu->close();
}

} // namespace
} // namespace mivo
