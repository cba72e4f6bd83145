#include "platform/notification_hub.h"
#include "shared/app_notification_names.h"
#include "store/rule_runtime_coordinator.h"
#include "store/rule_validation_coordinator.h"
#include "support/task_helpers.h"
#include "workspace_fixture.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using test::idText;
using test::placedRule;
using test::uuid;

/// Root list A, B, C (rules 1–3); group G (10) holding R1, R2 (rules 11, 12, R1 enabled).
RuleFile rootAndGroup() {
    RuleFile file;
    file.rules = {placedRule(1, QStringLiteral("A"), std::nullopt, 100),
                  placedRule(2, QStringLiteral("B"), std::nullopt, 200),
                  placedRule(3, QStringLiteral("C"), std::nullopt, 300),
                  placedRule(11, QStringLiteral("R1"), 10, 100),
                  placedRule(12, QStringLiteral("R2"), 10, 200)};
    file.rules[4].isEnabled = false;
    RuleGroup group = test::group(10, 400);
    group.title = QStringLiteral("G");
    file.groups = {group};
    return file;
}

struct WorkspaceWiringTest : ::testing::Test {
    test::WorkspaceModelFixture f{rootAndGroup()};
    AutomationsSidebarCallbacks callbacks = f.model->sidebarCallbacks();
};

TEST_F(WorkspaceWiringTest, RenamesAndSwitchesRecordOnlyWhatTheStoreChanged) {
    callbacks.onRename(uuid(1), QStringLiteral("A"));
    callbacks.onRename(uuid(1), QStringLiteral("  A \n"));
    callbacks.onRename(uuid(1), QStringLiteral(" \n "));
    callbacks.onSetRuleEnabled(uuid(1), true);
    EXPECT_TRUE(f.recorder.events.isEmpty()) << f.recorder.events.join('\n').toStdString();

    callbacks.onRename(uuid(1), QStringLiteral(" Alpha "));
    callbacks.onSetRuleEnabled(uuid(1), false);
    EXPECT_EQ(f.store().ruleTitle(uuid(1)), QStringLiteral("Alpha"));
    EXPECT_EQ(f.recorder.events,
              QStringList({"Rule - Renamed rule_id=" + idText(1), "Rule - Disabled rule_id=" + idText(1)}));

    // R1 is on already: only R2 changes, reported in one call.
    f.recorder.events.clear();
    callbacks.onSetGroupRulesEnabled(uuid(10), true);
    EXPECT_EQ(f.recorder.events, QStringList({"Rule - Enabled rule_id=" + idText(12)}));
    callbacks.onSetGroupRulesEnabled(uuid(10), true);
    EXPECT_EQ(f.recorder.events.size(), 1) << "no changed rule sends nothing";
}

TEST_F(WorkspaceWiringTest, AnEditOfOneRuleRemakesItsRowAloneUnlessItsPlaceChanges) {
    AutomationsSidebarModel& sidebar = f.sidebar();
    sidebar.setExpandedGroupIDs({uuid(10)});
    const auto held = [&](int n) -> const AutomationRule* {
        for (const AutomationRule& rule : sidebar.rules()) {
            if (rule.id == uuid(n)) {
                return &rule;
            }
        }
        return nullptr;
    };
    // The sidebar's own copies of the other rules and their rows stay where they are.
    const AutomationRule* otherRule = held(2);
    const std::vector<SidebarRow> rowsBefore = sidebar.rows();
    const int row = sidebar.rowIndex(uuid(11));
    int rowNotices = 0;
    QObject::connect(&sidebar, &AutomationsSidebarModel::rowsChanged, [&] { ++rowNotices; });

    callbacks.onSetRuleEnabled(uuid(11), false);
    callbacks.onRename(uuid(11), QStringLiteral("Renamed"));
    AutomationRule edited = *f.store().rule(uuid(11));
    edited.ruleData.children[0].title = QStringLiteral("Edited step");
    f.store().ruleBinding(uuid(11))->set(edited);
    f.advance(1s);

    EXPECT_EQ(held(2), otherRule);
    ASSERT_EQ(sidebar.rows().size(), rowsBefore.size());
    for (int i = 0; i < int(rowsBefore.size()); ++i) {
        if (i != row) {
            EXPECT_EQ(sidebar.rows()[size_t(i)], rowsBefore[size_t(i)]) << "row " << i;
        }
    }
    EXPECT_FALSE(sidebar.rows()[size_t(row)].isRuleEnabled);
    EXPECT_EQ(sidebar.rows()[size_t(row)].title, QStringLiteral("Renamed"));
    EXPECT_EQ(held(11)->ruleData, f.store().rule(uuid(11))->ruleData);
    EXPECT_EQ(sidebar.rules(), f.store().rules());
    EXPECT_EQ(rowNotices, 2) << "the switch and the rename; the step changes no row";

    // An undo that puts the rule back moves nothing either; a move re-sorts the list.
    f.store().undoRuleEdit(uuid(11));
    EXPECT_EQ(sidebar.rules(), f.store().rules());
    EXPECT_EQ(held(2), otherRule);
    callbacks.onMoveRuleToRoot(uuid(11), uuid(1), false, true);
    EXPECT_EQ(sidebar.rules(), f.store().rules());
    EXPECT_EQ(f.rootTitles(), (QStringList{"Renamed", "A", "B", "C", "G"}));
}

TEST_F(WorkspaceWiringTest, RefusedDuplicatesAndDeletionsKeepTheContentMode) {
    f.model->setContentMode(MainContentMode::settings);
    callbacks.onDuplicate(uuid(99));
    EXPECT_EQ(f.model->contentMode(), MainContentMode::settings);
    EXPECT_TRUE(f.recorder.events.isEmpty());

    callbacks.onDuplicate(uuid(2));
    ASSERT_TRUE(f.store().selectedRuleID());
    const QUuid copy = *f.store().selectedRuleID();
    EXPECT_EQ(f.model->contentMode(), MainContentMode::rules);
    EXPECT_EQ(f.recorder.events,
              QStringList({"Rule - Duplicated rule_id=" + uuidText(copy) + " source_rule_id=" + idText(2)}));
}

TEST(WorkspaceWiringOneRuleTest, DeletingTheOnlyRuleRecordsItAndKeepsTheSettings) {
    RuleFile file;
    file.rules = {placedRule(1, QStringLiteral("A"), std::nullopt, 100)};
    test::WorkspaceModelFixture f(file);
    f.model->setContentMode(MainContentMode::settings);
    f.model->sidebarCallbacks().onDelete(uuid(1));
    EXPECT_EQ(f.recorder.events, QStringList({"Rule - Deleted rule_id=" + idText(1)}));
    EXPECT_EQ(f.model->contentMode(), MainContentMode::settings);
    EXPECT_FALSE(f.model->shownRuleID());
}

TEST_F(WorkspaceWiringTest, StagedMovesSaveOnceAtTheCommit) {
    ASSERT_EQ(f.savesAfterDebounce(), 0u);
    callbacks.onMoveRuleToGroup(uuid(1), uuid(10), std::nullopt, false, false);
    callbacks.onMoveRuleToRoot(uuid(1), uuid(2), false, false);
    callbacks.onMoveRuleToGroup(uuid(1), uuid(10), uuid(11), false, false);
    EXPECT_EQ(f.groupTitles(10), QStringList({"A", "R1", "R2"}));
    EXPECT_EQ(f.savesAfterDebounce(), 0u);
    callbacks.onCommitPendingRuleStructureChanges();
    EXPECT_EQ(f.savesAfterDebounce(), 1u);
    EXPECT_EQ(f.repository.saves.back().rules.size(), 5u);
}

TEST_F(WorkspaceWiringTest, OnlyTheSidebarsAddRecordsTheNewRule) {
    f.model->setContentMode(MainContentMode::settings);
    f.sidebar().clickAddRule();
    const QUuid added = *f.store().selectedRuleID();
    EXPECT_EQ(f.model->contentMode(), MainContentMode::rules);
    EXPECT_EQ(f.recorder.events,
              QStringList({"Sidebar - Click Add Rule", "Rule - Created rule_id=" + uuidText(added)}));

    f.recorder.events.clear();
    f.model->setContentMode(MainContentMode::settings);
    f.model->addRuleFromEmptyState();
    EXPECT_NE(*f.store().selectedRuleID(), added);
    EXPECT_EQ(f.model->contentMode(), MainContentMode::rules);
    EXPECT_TRUE(f.recorder.events.isEmpty());
}

// Deletion toasts.

TEST_F(WorkspaceWiringTest, ABlankTitleGivesTheFallbackAndTheToastCountsDown) {
    callbacks.onRename(uuid(1), QStringLiteral("x"));
    AutomationRule blank = *f.store().rule(uuid(1));
    blank.title = QStringLiteral(" \n ");
    f.store().updateRule(uuid(1), blank);
    callbacks.onDelete(uuid(1));
    const auto& toast = f.model->toastConfiguration();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, QStringLiteral("Deleted \"Rule\""));
    EXPECT_EQ(toast->actionTitle, QStringLiteral("Undo"));
    EXPECT_EQ(toast->duration, 3.5);
    EXPECT_TRUE(toast->showsCloseButton());
    EXPECT_EQ(toast->id, f.store().pendingRuleDeletion()->id);

    callbacks.onDeleteGroup(uuid(10));
    EXPECT_EQ(f.model->toastConfiguration()->message, QStringLiteral("Deleted \"G\""));
    f.advance(3600ms);
    EXPECT_FALSE(f.model->toastConfiguration()) << "the store's period ended";
}

TEST_F(WorkspaceWiringTest, ASecondDeletionMakesTheFirstFinalAndUndoRestoresOnlyTheSecond) {
    callbacks.onDelete(uuid(1));
    f.advance(1s);
    callbacks.onDelete(uuid(2));
    EXPECT_EQ(f.model->toastConfiguration()->message, QStringLiteral("Deleted \"B\""));
    f.recorder.events.clear();
    f.model->toastConfiguration()->action();
    EXPECT_EQ(f.recorder.events,
              QStringList({"Sidebar - Click Undo Delete item_type=rule rule_id=" + idText(2),
                           "Rule - Restored rule_id=" + idText(2)}));
    EXPECT_TRUE(f.store().findRule(uuid(2)));
    EXPECT_FALSE(f.store().findRule(uuid(1)));
    EXPECT_FALSE(f.model->toastConfiguration());
}

TEST_F(WorkspaceWiringTest, GroupUndoRecordsOnlyTheClickAndKeepsARenameMadeMeanwhile) {
    callbacks.onDeleteGroup(uuid(10));
    callbacks.onRename(uuid(11), QStringLiteral("Renamed"));
    f.recorder.events.clear();
    f.model->toastConfiguration()->action();
    EXPECT_EQ(f.recorder.events,
              QStringList({"Sidebar - Click Undo Delete group_id=" + idText(10) + " item_type=group"}));
    EXPECT_EQ(f.groupTitles(10), QStringList({"Renamed", "R2"}));
    EXPECT_FALSE(f.model->toastConfiguration());
}

TEST_F(WorkspaceWiringTest, CloseCommitsAtOnceAndButtonsAfterThePeriodRecordNothing) {
    callbacks.onDelete(uuid(1));
    const AppToastConfiguration toast = *f.model->toastConfiguration();
    f.recorder.events.clear();
    toast.onClose();
    EXPECT_EQ(f.recorder.events,
              QStringList({"Sidebar - Click Close Delete Toast item_type=rule rule_id=" + idText(1)}));
    EXPECT_FALSE(f.store().pendingRuleDeletion());
    EXPECT_FALSE(f.model->toastConfiguration());

    callbacks.onDelete(uuid(2));
    const AppToastConfiguration late = *f.model->toastConfiguration();
    f.advance(3600ms);
    f.recorder.events.clear();
    late.action();
    late.onClose();
    EXPECT_TRUE(f.recorder.events.isEmpty());
    EXPECT_FALSE(f.store().findRule(uuid(2)));
}

TEST_F(WorkspaceWiringTest, AGroupToastSurvivesTheRuleDeletionTurningToNone) {
    callbacks.onDelete(uuid(1));
    callbacks.onDeleteGroup(uuid(10));
    EXPECT_FALSE(f.store().pendingRuleDeletion());
    ASSERT_TRUE(f.model->toastConfiguration());
    EXPECT_EQ(f.model->toastConfiguration()->id, f.store().pendingGroupDeletion()->id);
}

// Navigation, inspection and the application's events.

TEST_F(WorkspaceWiringTest, NavigationRequestsSelectKnownRulesAndAreAlwaysCleared) {
    f.model->appear();
    f.model->setContentMode(MainContentMode::settings);
    const std::optional<QUuid> before = f.store().selectedRuleID();
    f.navigation.openRule(uuid(99));
    EXPECT_FALSE(f.navigation.requestedRuleID());
    EXPECT_EQ(f.store().selectedRuleID(), before);
    EXPECT_EQ(f.model->contentMode(), MainContentMode::settings);

    f.navigation.openRule(uuid(3));
    EXPECT_FALSE(f.navigation.requestedRuleID());
    EXPECT_EQ(f.store().selectedRuleID(), uuid(3));
    EXPECT_EQ(f.harness.sim.settings.value(RuleStore::kLastSelectedRuleIDKey)->toString(), idText(3));
    EXPECT_EQ(f.model->contentMode(), MainContentMode::rules);
}

TEST(WorkspaceAppearanceTest, ARequestMadeBeforeTheWindowIsHandledAtFirstShow) {
    RuleFile file = rootAndGroup();
    test::WorkspaceModelFixture f(file);
    f.navigation.setRequestedRuleID(std::nullopt);
    // Made again before the model exists.
    f.model.reset();
    f.navigation.setRequestedRuleID(uuid(2));
    f.model = std::make_unique<WorkspaceModel>(f.services());
    EXPECT_EQ(f.navigation.requestedRuleID(), uuid(2));
    f.model->appear();
    EXPECT_FALSE(f.navigation.requestedRuleID());
    EXPECT_EQ(f.store().selectedRuleID(), uuid(2));
    EXPECT_EQ(f.permissionRefreshes, 1);
    EXPECT_EQ(f.shortcutRefreshes, 1);
    EXPECT_EQ(f.catalogLoads, 1);

    EXPECT_FALSE(f.model->hasPreparedSettings());
    f.advance(299ms);
    EXPECT_FALSE(f.model->hasPreparedSettings());
    f.advance(1ms);
    EXPECT_TRUE(f.model->hasPreparedSettings());
    f.model->appear();
    EXPECT_EQ(f.permissionRefreshes, 1) << "only the first appearance counts";
}

TEST_F(WorkspaceWiringTest, OpeningTheSettingsEarlyBuildsThemAtOnce) {
    f.model->appear();
    f.advance(100ms);
    f.sidebar().clickSettings();
    EXPECT_TRUE(f.model->hasPreparedSettings());
    f.advance(1s);
    EXPECT_TRUE(f.model->hasPreparedSettings());
}

TEST_F(WorkspaceWiringTest, InspectionEndsWithTheSelectionOrAModeChangeAndFollowsAnotherRule) {
    f.model->selectRule(uuid(1));
    f.statusStore.inspectLatestExecution(uuid(1));
    f.model->selectRule(uuid(2));
    ASSERT_TRUE(f.statusStore.inspection());
    EXPECT_EQ(f.statusStore.inspection()->ruleID, uuid(2));

    f.store().setSelectedRuleID(std::nullopt);
    EXPECT_FALSE(f.statusStore.inspection());

    for (MainContentMode mode : {MainContentMode::settings, MainContentMode::rules}) {
        f.statusStore.inspectLatestExecution(uuid(2));
        f.model->setContentMode(mode);
        EXPECT_FALSE(f.statusStore.inspection());
    }
}

TEST_F(WorkspaceWiringTest, ApplicationEventsRevalidateAndSyncAsEachAsks) {
    struct Case {
        const char* event;
        bool revalidates;
        bool startsRefresh;
        std::optional<MainContentMode> mode;
    };
    const Case cases[] = {
        {"became active", true, true, std::nullopt},
        {"openAppSettingsRequested", true, true, MainContentMode::settings},
        {"launchAtLoginStatusDidChange", true, true, std::nullopt},
        {"runtimePermissionStateDidChange", true, false, std::nullopt},
        {"shortcutCatalogDidChange", true, false, std::nullopt},
        {"somethingElse", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        f.model->setContentMode(MainContentMode::rules);
        f.model->setSelectedSettingsPage(SettingsPage::about);
        f.store().validation().removeValidation(uuid(1));
        const int refreshes = f.permissionRefreshes;
        if (QLatin1String(c.event) == QLatin1String("became active")) {
            f.model->applicationBecameActive();
        } else {
            f.harness.sim.hub.post(QString::fromLatin1(c.event));
        }
        EXPECT_EQ(f.store().validation().resultsByRuleID().contains(uuid(1)), c.revalidates) << c.event;
        EXPECT_EQ(f.permissionRefreshes - refreshes, c.startsRefresh ? 1 : 0) << c.event;
        EXPECT_EQ(f.model->contentMode(), c.mode.value_or(MainContentMode::rules)) << c.event;
        EXPECT_EQ(f.model->selectedSettingsPage(), SettingsPage::about) << c.event;
    }
}

TEST_F(WorkspaceWiringTest, ASelectionThatNoLongerResolvesShowsNothing) {
    f.model->selectRule(uuid(1));
    EXPECT_EQ(f.model->shownRuleID(), uuid(1));
    int changes = 0;
    QObject::connect(f.model.get(), &WorkspaceModel::shownRuleChanged, [&] { ++changes; });
    f.store().setSelectedRuleID(uuid(99));
    EXPECT_FALSE(f.model->shownRuleID());
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace mivo
