#include "model/catalog/action_output_variables.h"
#include "model/catalog/common_variable_definitions.h"
#include "model/catalog/trigger_keys.h"
#include "model/presentation/rule_variable_scope.h"
#include "model/qt_printers.h"
#include "model/variable_test_catalog.h"

#include <gtest/gtest.h>

using namespace mivo;
using namespace Qt::StringLiterals;
using test::instance;
using test::withInstances;

namespace {

using Source = RuleVariableReference::Source;

// Trigger node 1 (two app-launch triggers around a hot key without outputs)
// └ condition node 2 (a condition on the first trigger's app name)
//   └ action node 3: copy, create folder, copy, delay, custom variable
//     └ action node 4: copy
// └ action node 5 (a sibling branch): create folder
RuleNode makeRule() {
    RuleNode copyBelow = withInstances(test::action(4), {instance(40, "action.file.copy")});
    RuleNode actions = withInstances(
        test::action(3, {copyBelow}),
        {
            instance(30, "action.file.copy"),
            instance(31, "action.folder.create"),
            instance(32, "action.file.copy"),
            instance(33, "action.control.delay"),
            instance(34, "action.variable.set-custom", R"({"name": "Total", "type": "number"})"),
        });
    RuleNode condition = withInstances(test::condition(2, {actions}),
                                       {instance(20, "trigger.application-window.app-launch.appName",
                                                 R"({"variableSource": "trigger",
                                                     "variableKey": "trigger.application-window.app-launch.appName",
                                                     "producerNodeID": "00000000-0000-0000-0000-000000000001",
                                                     "producerInstanceID": "00000000-0000-0000-0000-000000000010",
                                                     "operator": "equals", "operand": "Mail"})")});
    RuleNode sibling = withInstances(test::action(5), {instance(50, "action.folder.create")});
    return withInstances(test::trigger(1, {condition, sibling}),
                         {instance(10, TriggerKeys::appLaunch.data()),
                          instance(11, TriggerKeys::inputHotKeyPressed.data()),
                          instance(12, TriggerKeys::appLaunch.data())});
}

class VariableScopeTest : public ::testing::Test {
protected:
    test::VariableTestCatalog fixture;
    const RuleComponentCatalog& catalog = fixture.catalog;
    RuleNode root = makeRule();

    RuleVariableScope scopeOf(int instanceID, RuleNodeKind kind = RuleNodeKind::action) {
        const auto scope = RuleVariableScope::forInstance(test::uuid(instanceID), kind, root, catalog);
        EXPECT_TRUE(scope) << instanceID;
        return scope.value_or(RuleVariableScope::empty());
    }
};

template <typename Group> QStringList titles(const QList<Group>& groups) {
    QStringList result;
    for (const Group& group : groups) {
        result.append(group.title + u" @"_s +
                      group.producerInstanceID.toString(QUuid::WithoutBraces).right(2));
    }
    return result;
}

RuleVariableReference output(Source source, int node, int instanceID, const QString& key) {
    return {source, test::uuid(node), test::uuid(instanceID), key};
}

} // namespace

TEST_F(VariableScopeTest, ATriggerSeesOnlyTheCommonVariables) {
    const RuleVariableScope scope = scopeOf(10, RuleNodeKind::trigger);
    EXPECT_EQ(scope, RuleVariableScope::commonOnly());
    EXPECT_EQ(scope.commonVariables.size(), commonVariableDefinitions().size());
    EXPECT_EQ(scope.commonVariables.first().producerTitle, u"Common"_s);
}

TEST_F(VariableScopeTest, ActionsSeeTheTriggersAndTheActionsBeforeThemOnTheirPath) {
    const struct {
        int instance;
        QStringList actionGroups;
    } cases[] = {
        {30, {}},
        {31, {u"Copy File @30"_s}},
        {32, {u"Copy File @30"_s, u"Create Folder @31"_s}},
        {33, {u"Copy File #1 @30"_s, u"Create Folder @31"_s, u"Copy File #2 @32"_s}},
        {34, {u"Copy File #1 @30"_s, u"Create Folder @31"_s, u"Copy File #2 @32"_s}},
        // The node's own custom variable is seen below it; the sibling branch never.
        {40,
         {u"Copy File #1 @30"_s, u"Create Folder @31"_s, u"Copy File #2 @32"_s,
          u"Set Custom Variable @34"_s}},
        {50, {}},
    };
    for (const auto& c : cases) {
        const RuleVariableScope scope = scopeOf(c.instance);
        EXPECT_EQ(titles(scope.triggerVariableGroups),
                  (QStringList{u"Trigger #1 - Application Launched @10"_s,
                               u"Trigger #2 - Application Launched @12"_s}))
            << c.instance;
        EXPECT_EQ(titles(scope.actionVariableGroups), c.actionGroups) << c.instance;
    }
    const RuleTriggerVariableGroup first = scopeOf(31).triggerVariableGroups.first();
    EXPECT_EQ(first.producerNodeID, test::uuid(1));
    EXPECT_EQ(first.producerNodeInstanceCount, 3); // the hot key has no outputs, yet counts
    EXPECT_EQ(first.variables.size(), 4);
    EXPECT_EQ(first.variables.first().producerTitle, u"Application Launched"_s); // unnumbered
    const RuleActionVariableGroup custom = scopeOf(40).actionVariableGroups.last();
    ASSERT_EQ(custom.variables.size(), 1);
    EXPECT_EQ(custom.variables[0].reference,
              output(Source::action, 3, 34, customVariableKey(test::uuid(34))));
}

TEST_F(VariableScopeTest, KindsMustMatchAndMissingInstancesGiveNothing) {
    EXPECT_FALSE(RuleVariableScope::forInstance(test::uuid(31), RuleNodeKind::condition, root, catalog));
    EXPECT_FALSE(RuleVariableScope::forInstance(test::uuid(99), RuleNodeKind::action, root, catalog));
    EXPECT_TRUE(
        RuleVariableScope::scopeAlongPath({}, test::uuid(1), catalog).triggerVariableGroups.isEmpty());
    const RuleVariableScope condition = scopeOf(20, RuleNodeKind::condition);
    EXPECT_EQ(condition.triggerVariableGroups.size(), 2);
    EXPECT_TRUE(condition.actionVariableGroups.isEmpty());
    EXPECT_FALSE(RuleVariableScope::nodePath(test::uuid(99), root));
    const auto path = RuleVariableScope::instancePath(test::uuid(40), root);
    ASSERT_TRUE(path);
    QList<QUuid> ids;
    for (const RuleNode* node : *path) {
        ids.append(node->id);
    }
    EXPECT_EQ(ids, (QList{test::uuid(1), test::uuid(2), test::uuid(3), test::uuid(4)}));
}

TEST_F(VariableScopeTest, ScopesByInstanceNumberTitlesAnewForEachInstance) {
    const auto scopes = RuleVariableScope::scopesByInstance(root, test::uuid(3), catalog);
    ASSERT_EQ(scopes.size(), 5);
    for (int id : {30, 31, 32, 33, 34}) {
        EXPECT_EQ(scopes.value(test::uuid(id)), scopeOf(id)) << id;
    }
    EXPECT_TRUE(RuleVariableScope::scopesByInstance(root, test::uuid(1), catalog).isEmpty());
    EXPECT_TRUE(RuleVariableScope::scopesByInstance(root, test::uuid(99), catalog).isEmpty());
}

TEST_F(VariableScopeTest, LookupComparesWholeReferences) {
    const RuleVariableScope scope = scopeOf(33);
    const auto copied = scope.scopedVariable(output(Source::action, 3, 32, u"action.copy-file.file"_s));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->sourceTitle, u"Copy File #2"_s);
    EXPECT_EQ(copied->localizedSource(), u"from Copy File #2"_s);
    EXPECT_EQ(copied->variable.description, u"The copied file from Copy File."_s);
    EXPECT_FALSE(scope.scopedVariable(output(Source::action, 3, 33, u"action.copy-file.file"_s)));
    EXPECT_FALSE(scope.scopedVariable(output(Source::trigger, 3, 32, u"action.copy-file.file"_s)));

    const RuleVariableReference clipboard{Source::common, std::nullopt, std::nullopt,
                                          u"common.clipboard-text"_s};
    const auto common = scope.scopedVariable(clipboard);
    ASSERT_TRUE(common);
    EXPECT_EQ(common->sourceTitle, std::nullopt);
    EXPECT_EQ(common->localizedSource(), std::nullopt);
    RuleVariableReference withIds = clipboard;
    withIds.producerNodeID = test::uuid(1);
    EXPECT_FALSE(scope.availableVariable(withIds));

    const QList<RuleAvailableVariable> all = scope.allVariables();
    EXPECT_EQ(all.size(), commonVariableDefinitions().size() + 4 + 4 + 1 + 1 + 1);
    EXPECT_EQ(all.last().reference, output(Source::action, 3, 32, u"action.copy-file.file"_s));
}

TEST_F(VariableScopeTest, ConditionVariableIsFoundInTheConditionsScope) {
    const auto variable = RuleVariableScope::conditionVariable(root.children[0].instances[0], root, catalog);
    ASSERT_TRUE(variable);
    EXPECT_EQ(variable->sourceTitle, u"Trigger #1 - Application Launched"_s);
    EXPECT_EQ(variable->variable.description,
              u"The application provided by the Application Launched trigger."_s);
    // The same condition placed in an action node is not a condition.
    EXPECT_FALSE(RuleVariableScope::conditionVariable(instance(30, "action.file.copy"), root, catalog));
}

TEST_F(VariableScopeTest, AvailabilityHelpOnlyForTriggerNodesWithSeveralInstances) {
    const RuleVariableScope scope = scopeOf(30);
    const RuleVariableReference appName =
        output(Source::trigger, 1, 12, u"trigger.application-window.app-launch.appName"_s);
    EXPECT_EQ(scope.availabilityHelp(appName),
              u"**App Name** is only available when the **Application Launched** trigger runs. "
              u"Otherwise, it returns an empty value."_s);
    EXPECT_FALSE(scope.availabilityHelp(output(Source::action, 3, 30, u"action.copy-file.file"_s)));

    RuleNode single =
        withInstances(test::trigger(7, {withInstances(test::action(8), {instance(80, "action.file.copy")})}),
                      {instance(70, TriggerKeys::systemLogin.data())});
    const auto alone = RuleVariableScope::forInstance(test::uuid(80), RuleNodeKind::action, single, catalog);
    ASSERT_TRUE(alone);
    const RuleVariableReference username = output(Source::trigger, 7, 70, u"trigger.system.login.username"_s);
    EXPECT_TRUE(alone->availableVariable(username));
    EXPECT_FALSE(alone->availabilityHelp(username));
}

TEST_F(VariableScopeTest, UnknownComponentsAreTitledByTheirKey) {
    test::VariableTestCatalog fixture;
    const RuleComponentCatalog bare({}, fixture.clock);
    const auto scope = RuleVariableScope::forInstance(test::uuid(31), RuleNodeKind::action, root, bare);
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->actionVariableGroups.first().title, u"action.file.copy"_s);
    EXPECT_EQ(scope->triggerVariableGroups.first().title,
              u"Trigger #1 - trigger.application-window.app-launch"_s);
}

TEST(NumberedGroupTitlesTest, TriggersAndActionsAreNumberedApart) {
    QList<RuleActionVariableGroup> actions;
    for (const char* title : {"A", "B", "A"}) {
        actions.append({{}, {}, QString::fromLatin1(title), {}});
    }
    QStringList result;
    for (const auto& group : RuleVariableScope::titledActionGroups(actions)) {
        result.append(group.title);
    }
    EXPECT_EQ(result, (QStringList{u"A #1"_s, u"B"_s, u"A #2"_s}));
    const QList<RuleTriggerVariableGroup> triggers{{{}, {}, 2, u"T"_s, {}}, {{}, {}, 2, u"T"_s, {}}};
    const auto titled = RuleVariableScope::titledTriggerGroups(triggers);
    EXPECT_EQ(titled[0].title, u"Trigger #1 - T"_s);
    EXPECT_EQ(titled[1].title, u"Trigger #2 - T"_s);
}
