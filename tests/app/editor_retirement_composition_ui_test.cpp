#include "composed_application.h"
#include "model/catalog/action_keys.h"
#include "model/catalog/rule_component_catalog.h"
#include "ui/component_picker/rule_node_block_picker_pane.h"
#include "ui/component_views/rule_component_instance_editor_view.h"
#include "ui/node_editor/rule_component_instance_list.h"

namespace mivo::test {
namespace {

/// Actions are tried in shards, so that ctest runs them side by side.
constexpr int kShards = 6;

/// Every action the picker offers here, after an action that offers variables: each way the
/// drawer's editor of the later action is rebuilt or retired must leave one owner to delete it
/// (AddressSanitizer reports a second deletion in the debug build).
class EditorRetirement : public ComposedApplication, public ::testing::WithParamInterface<int> {
protected:
    QList<RuleComponentDefinition> offeredActions() {
        const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
        QList<RuleComponentDefinition> offered;
        for (const RuleComponentPickerGroup& group :
             RuleNodeBlockPickerPane::makeDefinitionGroups(catalog, RuleNodeKind::action, QString())) {
            for (const RuleComponentDefinition& definition : group.definitions) {
                if (definition.availability == RuleComponentAvailability::available) {
                    offered.append(definition);
                }
            }
        }
        return offered;
    }

    /// The rule's action node holds `instances`, as one undoable edit.
    void setActions(const QUuid& ruleID, std::vector<RuleComponentInstance> instances) {
        AutomationRule rule = *store().rule(ruleID);
        rule.ruleData.children.front().instances = std::move(instances);
        store().updateRule(ruleID, rule);
        finishDeferredWork();
    }

    QList<QUuid> storedActionIDs(const QUuid& ruleID) {
        QList<QUuid> ids;
        const AutomationRule rule = *store().rule(ruleID);
        for (const RuleComponentInstance& instance : rule.ruleData.children.front().instances) {
            ids.append(instance.id);
        }
        return ids;
    }

    /// How many instance editors the drawer shows.
    int shownEditors() {
        RuleNodeEditorDrawer* shown = drawer();
        if (!shown) {
            return 0;
        }
        int count = 0;
        for (auto* editor : shown->findChildren<RuleComponentInstanceEditorView*>()) {
            count += editor->isVisible() ? 1 : 0;
        }
        return count;
    }

    void undoWithKeys() {
        QTest::keyClick(application->mainWindow(), Qt::Key_Z, Qt::ControlModifier);
        finishDeferredWork();
    }
};

TEST_P(EditorRetirement, EveryWayOfLeavingOrRebuildingAnActionsEditorDeletesItOnce) {
    MainWindow* window = application->mainWindow();
    window->resize(1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(application->platform());
    const QList<RuleComponentDefinition> offered = offeredActions();
    ASSERT_GT(offered.size(), 50);
    const QUuid elsewhere = store().addRule();
    int tried = 0;
    for (qsizetype index = GetParam(); index < offered.size(); index += kShards) {
        const RuleComponentDefinition& definition = offered[index];
        SCOPED_TRACE(definition.key.rawValue().toStdString());
        const RuleComponentInstance download =
            *catalog.newInstance(RuleComponentKey(QString(ActionKeys::webDownloadFromURL)));
        const RuleComponentInstance later = *catalog.newInstance(definition.key);
        const QUuid ruleID = store().addRule();
        workspace().selectRule(ruleID);
        ASSERT_TRUE(detail::spinUntil([&] { return editorShowing(ruleID) != nullptr; }, 5000ms));
        setActions(ruleID, {download, later});
        const QUuid nodeID = store().rule(ruleID)->ruleData.children.front().id;
        ASSERT_TRUE(openDrawer(ruleID, nodeID));
        ASSERT_TRUE(detail::spinUntil([&] { return shownEditors() == 2; }, 5000ms)) << shownEditors();

        // Reordered: the later action no longer sees the download's variables.
        setActions(ruleID, {later, download});
        undoWithKeys();
        EXPECT_EQ(storedActionIDs(ruleID), (QList<QUuid>{download.id, later.id})) << "Ctrl+Z of the reorder";
        // The earlier action deleted, then brought back.
        setActions(ruleID, {later});
        undoWithKeys();
        EXPECT_EQ(storedActionIDs(ruleID), (QList<QUuid>{download.id, later.id})) << "Ctrl+Z of the deletion";
        EXPECT_TRUE(detail::spinUntil([&] { return shownEditors() == 2; }, 5000ms)) << shownEditors();

        // Left for another rule, then for a new one.
        workspace().selectRule(elsewhere);
        ASSERT_TRUE(detail::spinUntil([&] { return editorShowing(elsewhere) != nullptr; }, 5000ms));
        workspace().selectRule(ruleID);
        ASSERT_TRUE(openDrawer(ruleID, nodeID));
        const std::size_t rules = store().rules().size();
        workspace().sidebarCallbacks().onAdd();
        ASSERT_EQ(store().rules().size(), rules + 1);
        finishDeferredWork();
        ++tried;
    }
    EXPECT_GT(tried, 5);
}

INSTANTIATE_TEST_SUITE_P(Shards, EditorRetirement, ::testing::Range(0, kShards));

} // namespace
} // namespace mivo::test
