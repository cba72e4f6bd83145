#include "ui/run_cards/rule_behavior_menu.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace mivo;

namespace {

struct BehaviorMenuFixture : ::testing::Test {
    RuleStartBehavior start = RuleStartBehavior::runAutomatically;
    RuleNotificationBehavior notification = RuleNotificationBehavior::showNotifications;
    int startWrites = 0;
    int notificationWrites = 0;

    std::unique_ptr<RuleBehaviorMenu> make(int width, bool showsTitle) {
        return std::make_unique<RuleBehaviorMenu>(
            ValueBinding<RuleStartBehavior>{[this] { return start; },
                                            [this](RuleStartBehavior value) {
                                                start = value;
                                                ++startWrites;
                                            }},
            ValueBinding<RuleNotificationBehavior>{[this] { return notification; },
                                                   [this](RuleNotificationBehavior value) {
                                                       notification = value;
                                                       ++notificationWrites;
                                                   }},
            width, showsTitle);
    }

    static QAction* entry(QMenu* menu, const QString& title) {
        for (QAction* action : menu->actions()) {
            if (action->iconText() == title) {
                return action;
            }
        }
        return nullptr;
    }
};

} // namespace

TEST_F(BehaviorMenuFixture, TheMenuListsBothGroupsInTheirOrder) {
    auto control = make(238, false);
    QMenu* menu = control->openMenu();
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("|") : action->iconText());
    }
    EXPECT_EQ(titles, (QStringList{"Run", "Run Automatically", "Ask Before Running", "|", "Notification",
                                   "Stay Silent", "Show Notifications"}));
    EXPECT_FALSE(entry(menu, "Run")->isEnabled());
    EXPECT_FALSE(entry(menu, "Notification")->isEnabled());
    menu->close();
}

TEST_F(BehaviorMenuFixture, SizeFollowsShowsTitle) {
    EXPECT_EQ(make(238, false)->size(), QSize(68, 32));
    EXPECT_EQ(make(500, false)->size(), QSize(68, 32));
    auto titled = make(238, true);
    EXPECT_EQ(titled->size(), QSize(238, 32));
    EXPECT_EQ(titled->displayedSummary(), QStringLiteral("Run Automatically · Show Notifications"));
    EXPECT_EQ(make(238, false)->displayedSummary(), "");
    EXPECT_EQ(make(238, false)->symbolNames(), (QStringList{"play.square", "bell.badge", "chevron.down"}));
}

TEST_F(BehaviorMenuFixture, ChoosingAnEntryWritesOnlyItsOwnBindingAndShowsAtTheNextOpening) {
    auto control = make(238, true);
    QMenu* menu = control->openMenu();
    entry(menu, "Ask Before Running")->trigger();
    menu->close();
    EXPECT_EQ(start, RuleStartBehavior::askBeforeRunning);
    EXPECT_EQ(notificationWrites, 0);
    EXPECT_EQ(control->symbolNames().first(), "questionmark.app");
    EXPECT_TRUE(control->toolTip().startsWith("Ask Before Running"));
    EXPECT_EQ(control->toolTip(), "Ask Before Running, Show Notifications");
    EXPECT_EQ(control->displayedSummary(), QStringLiteral("Ask Before Running · Show Notifications"));

    menu = control->openMenu();
    EXPECT_TRUE(entry(menu, "Ask Before Running")->isChecked());
    EXPECT_FALSE(entry(menu, "Run Automatically")->isChecked());
    EXPECT_TRUE(entry(menu, "Show Notifications")->isChecked());
    // The current value is written again when chosen.
    entry(menu, "Show Notifications")->trigger();
    menu->close();
    EXPECT_EQ(notificationWrites, 1);
    EXPECT_EQ(startWrites, 1);

    menu = control->openMenu();
    entry(menu, "Stay Silent")->trigger();
    menu->close();
    EXPECT_EQ(notification, RuleNotificationBehavior::staySilent);
    EXPECT_EQ(start, RuleStartBehavior::askBeforeRunning);
    EXPECT_EQ(startWrites, 1);
    EXPECT_EQ(control->symbolNames()[1], "bell.slash");
}
