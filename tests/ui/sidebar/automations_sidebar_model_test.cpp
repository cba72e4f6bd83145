#include "sidebar_fixture.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::sidebarGroup;
using test::sidebarID;
using test::sidebarRule;

struct SidebarModel : ::testing::Test, test::SidebarModelFixture {
    QString id(int n) const { return uuidText(sidebarID(n)); }
    RuleValidationResult invalid() const {
        return RuleValidationResult{{RuleValidationIssue::error(std::nullopt, std::nullopt, "Missing")}};
    }
    const SidebarRow& row(int n) const { return model->rows()[size_t(model->rowIndex(sidebarID(n)))]; }
};

TEST_F(SidebarModel, RootListSortsByOrderThenIdentifierAndKeepsGroupedRulesOut) {
    // Two rules without a root order (key 0) come first by identifier text, then order 1; the
    // grouped rule's root order never counts.
    model->setRules({sidebarRule(3, "ordered", std::nullopt, 1), sidebarRule(2, "b"), sidebarRule(1, "a"),
                     sidebarRule(4, "grouped", sidebarID(9), -5)});
    EXPECT_EQ(rootIDs(), (QStringList{id(1), id(2), id(3)}));

    model->setGroups({sidebarGroup(9, "G", 0.5)});
    EXPECT_EQ(rootIDs(), (QStringList{id(1), id(2), id(9), id(3)}));
}

TEST_F(SidebarModel, ExpandedGroupsListTheirRulesInGroupOrderIndented) {
    AutomationRule late = sidebarRule(5, "late", sidebarID(9));
    late.metadata.createdAt = late.metadata.createdAt.addSecs(60);
    model->setRules({sidebarRule(4, "second", sidebarID(9), 200), late, sidebarRule(6, "first", sidebarID(9)),
                     sidebarRule(7, "   ")});
    model->setGroups({sidebarGroup(9, "Work", 100)});
    EXPECT_EQ(rowTitles(), (QStringList{"Rule", "Work"}));
    EXPECT_EQ(row(9).ruleCount, 3);

    model->setExpandedGroupIDs({sidebarID(9)});
    // Group order (absent is 0), then creation date.
    EXPECT_EQ(rowTitles(), (QStringList{"Rule", "Work", "first", "late", "second"}));
    EXPECT_EQ(row(6).contentInsets.left(), 27);
    EXPECT_EQ(row(7).contentInsets.left(), 11);
    EXPECT_EQ(row(7).accessibilityIdentifier, "automation.rule-row.Rule");
    EXPECT_EQ(row(9).accessibilityIdentifier, "automation.group-row.Work");
}

TEST_F(SidebarModel, DragIdentifiersAndPreviewTitles) {
    model->setRules({sidebarRule(10, "  \n ")});
    model->setGroups({sidebarGroup(11, "", 1)});
    const auto& items = model->rootListItems();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].dragIdentifier(), "rule:00000000-0000-0000-0000-000000000010");
    EXPECT_EQ(items[1].dragIdentifier(), "group:00000000-0000-0000-0000-000000000011");
    QUuid lower = QUuid::fromString(QStringLiteral("{abcdef01-2345-6789-abcd-ef0123456789}"));
    AutomationRule rule = sidebarRule(1, "x");
    rule.id = lower;
    EXPECT_EQ(SidebarListItem::rule(rule).dragIdentifier(), "rule:ABCDEF01-2345-6789-ABCD-EF0123456789");
    EXPECT_EQ(sidebarRuleTitle("  Trip \n"), "Trip");
    EXPECT_EQ(sidebarRuleTitle(" "), "Rule");
}

TEST_F(SidebarModel, PlaceholderAndHelpTip) {
    EXPECT_TRUE(model->showsPlaceholder());
    EXPECT_FALSE(model->showsHelpTip(400));
    EXPECT_DOUBLE_EQ(AutomationsSidebarModel::placeholderTopPadding(400), 112);

    model->setGroups({sidebarGroup(1, "Empty", 1)});
    EXPECT_FALSE(model->showsPlaceholder());
    model->setListBottomMaxY(308);
    EXPECT_TRUE(model->showsHelpTip(400));
    EXPECT_FALSE(model->showsHelpTip(0));
    model->setListBottomMaxY(309);
    EXPECT_FALSE(model->showsHelpTip(400));

    model->setListBottomMaxY(100);
    model->dismissHelpTip();
    EXPECT_EQ(recorder.calls, (QStringList{"event Sidebar - Click Dismiss Reorder Tip"}));
    EXPECT_TRUE(settings.boolValue("dismissesSidebarHelpTip"));
    EXPECT_FALSE(model->showsHelpTip(400));

    // A new sidebar over the same defaults (a restart) keeps the tip away.
    AutomationsSidebarModel again({}, {}, settings);
    again.setGroups({sidebarGroup(1, "Empty", 1)});
    EXPECT_FALSE(again.showsHelpTip(400));
}

TEST_F(SidebarModel, IncompleteMarkerAndItsReport) {
    model->setRules({sidebarRule(1, "a"), sidebarRule(2, "b"), sidebarRule(3, "c")});
    model->setValidationResults({{sidebarID(1), invalid()}, {sidebarID(2), RuleValidationResult{}}});
    EXPECT_EQ(row(1).invalidMessage, "This rule won\u2019t run until its incomplete items are fixed.");
    EXPECT_FALSE(row(2).invalidMessage);
    EXPECT_FALSE(row(3).invalidMessage);

    for (int i = 0; i < 3; ++i) {
        model->markIncompleteTooltipPresented(sidebarID(1));
    }
    model->markIncompleteTooltipPresented(sidebarID(2));
    EXPECT_EQ(recorder.calls, (QStringList{"event Sidebar - Hover Incomplete Rule rule_id=" + id(1),
                                           "event Sidebar - Hover Incomplete Rule rule_id=" + id(2)}));
}

TEST_F(SidebarModel, ATriggerThatCouldNotBeArmedMarksTheRuleWithWhy) {
    model->setRules({sidebarRule(1, "a"), sidebarRule(2, "b"), sidebarRule(3, "c")});
    model->setValidationResults({{sidebarID(1), invalid()}, {sidebarID(2), RuleValidationResult{}}});
    const QString reason = QStringLiteral("The global hotkey could not be registered.");
    model->setTriggerFailures({{sidebarID(1), reason}, {sidebarID(2), reason}});
    EXPECT_EQ(row(1).invalidMessage, "This rule won\u2019t run until its incomplete items are fixed.")
        << "what the user must fix comes first";
    EXPECT_EQ(row(2).invalidMessage, "This rule won\u2019t run: The global hotkey could not be registered.");
    EXPECT_FALSE(row(3).invalidMessage);
    model->setTriggerFailures({});
    EXPECT_FALSE(row(2).invalidMessage);
}

TEST_F(SidebarModel, ActiveRowsFollowSelectionModeAndCollapse) {
    model->setRules({sidebarRule(1, "root"), sidebarRule(2, "inside", sidebarID(9))});
    model->setGroups({sidebarGroup(9, "G", 1)});
    model->setExpandedGroupIDs({sidebarID(9)});
    model->setSelectedRuleID(sidebarID(2));
    EXPECT_TRUE(row(2).isActive);
    EXPECT_FALSE(row(9).isActive);

    model->toggleGroupExpanded(sidebarID(9));
    EXPECT_TRUE(row(9).isActive);
    EXPECT_EQ(model->rowIndex(sidebarID(2)), -1);
    model->toggleGroupExpanded(sidebarID(9));
    EXPECT_TRUE(row(2).isActive);
    EXPECT_FALSE(row(9).isActive);
    EXPECT_EQ(recorder.calls, (QStringList{"event Sidebar - Click Collapse Group group_id=" + id(9),
                                           "event Sidebar - Click Expand Group group_id=" + id(9)}));

    model->setExpandedGroupIDs({});
    model->setContentMode(MainContentMode::settings);
    for (const SidebarRow& r : model->rows()) {
        EXPECT_FALSE(r.isActive) << r.title.toStdString();
    }
}

TEST_F(SidebarModel, RuleActionsRunStateEventThenCallback) {
    model->setRules({sidebarRule(1, "a"), sidebarRule(2, "b", std::nullopt, 5)});
    model->setGroups({sidebarGroup(9, "G", 1)});
    model->beginGroupRename(sidebarID(9));
    model->beginRuleRename(sidebarID(1));
    EXPECT_EQ(model->renamingRuleID(), sidebarID(1));
    EXPECT_FALSE(model->renamingGroupID());
    EXPECT_TRUE(row(1).isRenaming);
    model->commitRuleRename(sidebarID(1), "Trip");
    EXPECT_FALSE(model->renamingRuleID());
    model->selectRule(sidebarID(1));
    model->duplicateRule(sidebarID(2));
    model->toggleRuleEnabled(sidebarID(2), true);
    model->toggleRuleEnabled(sidebarID(2), false);
    model->deleteRule(sidebarID(1));
    model->ruleContextMenuOpened(sidebarID(2));

    const QString r1 = " rule_id=" + id(1);
    const QString r2 = " rule_id=" + id(2);
    EXPECT_EQ(recorder.calls, (QStringList{
                                  "event Sidebar - Click Rename Group group_id=" + id(9),
                                  "event Sidebar - Click Rename Rule" + r1,
                                  "onRename " + id(1) + " Trip",
                                  "event Sidebar - Click Rule" + r1,
                                  "onSelect " + id(1),
                                  "event Sidebar - Click Duplicate Rule" + r2,
                                  "onDuplicate " + id(2),
                                  "event Sidebar - Click Disable Rule" + r2,
                                  "onSetRuleEnabled " + id(2) + " false",
                                  "event Sidebar - Click Enable Rule" + r2,
                                  "onSetRuleEnabled " + id(2) + " true",
                                  "event Sidebar - Click Delete Rule" + r1,
                                  "onDelete " + id(1),
                                  "event Sidebar - Open Rule Context Menu" + r2,
                              }));

    // A rule removed since its row was built: nothing at all.
    recorder.calls.clear();
    model->setRules({sidebarRule(2, "b")});
    model->toggleRuleEnabled(sidebarID(1), true);
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(SidebarModel, SelectEndsOnlyAGroupRename) {
    model->setRules({sidebarRule(1, "a")});
    model->setGroups({sidebarGroup(9, "G", 1)});
    model->beginRuleRename(sidebarID(1));
    model->selectRule(sidebarID(1));
    EXPECT_EQ(model->renamingRuleID(), sidebarID(1));
    model->beginGroupRename(sidebarID(9));
    EXPECT_FALSE(model->renamingRuleID());
    model->selectRule(sidebarID(1));
    EXPECT_FALSE(model->renamingGroupID());
}

TEST_F(SidebarModel, ContextMenuItems) {
    AutomationRule disabled = sidebarRule(2, "off");
    disabled.isEnabled = false;
    model->setRules({sidebarRule(1, "on"), disabled});
    const auto titles = [](const QList<FloatingContextMenuItem>& items) {
        QStringList out;
        for (const auto& item : items) {
            out << item.title + "|" + item.systemImage.value_or("") + "|" + QString::number(int(item.role));
        }
        return out;
    };
    using Role = FloatingContextMenuItem::Role;
    const QString normal = QString::number(int(Role::normal));
    EXPECT_EQ(titles(model->ruleContextMenuItems(sidebarID(1))),
              (QStringList{"Rename|square.and.pencil|" + normal, "Duplicate|doc.on.doc|" + normal,
                           "Add to Group|folder.badge.plus|" + normal, "Disable|xmark.circle|" + normal,
                           "||" + QString::number(int(Role::separator)),
                           "Delete|trash|" + QString::number(int(Role::destructive))}));
    EXPECT_EQ(model->ruleContextMenuItems(sidebarID(2))[3].title, "Enable");
    EXPECT_EQ(model->ruleContextMenuItems(sidebarID(2))[3].systemImage, "checkmark.circle");
    EXPECT_EQ(
        titles(model->groupContextMenuItems(sidebarID(1))),
        (QStringList{"Rename|square.and.pencil|" + normal, "Enable All Rules|checkmark.circle|" + normal,
                     "Disable All Rules|xmark.circle|" + normal, "||" + QString::number(int(Role::separator)),
                     "Delete|trash|" + QString::number(int(Role::destructive))}));

    // Menu actions reach the model.
    model->ruleContextMenuItems(sidebarID(2))[3].action();
    EXPECT_EQ(recorder.calls.last(), "onSetRuleEnabled " + id(2) + " true");
}

TEST_F(SidebarModel, AddToGroupListsOtherGroupsAndReportsTheMove) {
    model->setGroups({sidebarGroup(12, "C", 3), sidebarGroup(10, "A", 1), sidebarGroup(11, " B ", 2)});
    model->setRules({sidebarRule(1, "inB", sidebarID(11)), sidebarRule(2, "root")});
    auto titles = [&](int rule) {
        QStringList out;
        for (const auto& item : model->addToGroupMenuItems(sidebarID(rule))) {
            out << item.title;
        }
        return out;
    };
    EXPECT_EQ(titles(1), (QStringList{"A", "C"}));
    EXPECT_EQ(titles(2), (QStringList{"A", " B ", "C"}));

    model->beginRuleRename(sidebarID(2));
    recorder.calls.clear();
    model->addToGroupMenuItems(sidebarID(2))[0].action();
    EXPECT_FALSE(model->renamingRuleID());
    EXPECT_EQ(recorder.calls, (QStringList{"onMoveRuleToGroup " + id(2) + " " + id(10) + " none 0 1",
                                           "event Sidebar - Move Rule from_location=ungrouped rule_id=" +
                                               id(2) + " to_group_id=" + id(10) + " to_location=group"}));
    EXPECT_FALSE(recorder.events.last().second.contains("from_group_id"));

    // The own group is never offered; with no other group only "No Groups".
    model->setGroups({sidebarGroup(11, "B", 2)});
    const auto only = model->addToGroupMenuItems(sidebarID(1));
    ASSERT_EQ(only.size(), 1);
    EXPECT_EQ(only[0].title, "No Groups");
    EXPECT_FALSE(only[0].isEnabled);
    EXPECT_EQ(only[0].role, FloatingContextMenuItem::Role::informational);
    EXPECT_FALSE(only[0].action);
}

TEST_F(SidebarModel, TrackRuleMoveNamesBothEnds) {
    model->trackRuleMove(sidebarID(1), sidebarID(2), std::nullopt);
    model->trackRuleMove(sidebarID(1), sidebarID(2), sidebarID(3));
    EXPECT_EQ(recorder.calls,
              (QStringList{"event Sidebar - Move Rule from_group_id=" + id(2) +
                               " from_location=group rule_id=" + id(1) + " to_location=ungrouped",
                           "event Sidebar - Move Rule from_group_id=" + id(2) +
                               " from_location=group rule_id=" + id(1) + " to_group_id=" + id(3) +
                               " to_location=group"}));
}

TEST_F(SidebarModel, GroupActions) {
    model->setGroups({sidebarGroup(9, "G", 1)});
    model->setRules({sidebarRule(1, "a")});
    model->beginRuleRename(sidebarID(1));
    model->beginGroupRename(sidebarID(9));
    model->commitGroupRename(sidebarID(9), "G");
    model->beginGroupRename(sidebarID(9));
    model->setGroupRulesEnabled(sidebarID(9), true);
    EXPECT_FALSE(model->renamingGroupID());
    model->setGroupRulesEnabled(sidebarID(9), false);
    model->deleteGroup(sidebarID(9));
    model->groupContextMenuOpened(sidebarID(9));
    const QString g = " group_id=" + id(9);
    EXPECT_EQ(recorder.calls, (QStringList{
                                  "event Sidebar - Click Rename Rule rule_id=" + id(1),
                                  "event Sidebar - Click Rename Group" + g,
                                  "onRenameGroup " + id(9) + " G",
                                  "event Sidebar - Click Rename Group" + g,
                                  "event Sidebar - Click Enable Group Rules" + g,
                                  "onSetGroupRulesEnabled " + id(9) + " true",
                                  "event Sidebar - Click Disable Group Rules" + g,
                                  "onSetGroupRulesEnabled " + id(9) + " false",
                                  "event Sidebar - Click Delete Group" + g,
                                  "onDeleteGroup " + id(9),
                                  "event Sidebar - Open Group Context Menu" + g,
                              }));
}

TEST_F(SidebarModel, HeaderAndFooterSendOneEventThenCall) {
    model->clickAddRule();
    model->clickAddGroup();
    model->clickSettings();
    model->clickRuleGallery();
    model->clickFeedback();
    EXPECT_EQ(recorder.calls,
              (QStringList{"event Sidebar - Click Add Rule", "onAdd", "event Sidebar - Click Add Group",
                           "onAddGroup", "event Sidebar - Click Settings", "onOpenSettings",
                           "event Sidebar - Click Rule Gallery", "event Sidebar - Click Feedback"}));
}

} // namespace
} // namespace mivo
