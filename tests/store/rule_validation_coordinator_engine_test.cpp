#include "model/catalog/trigger_keys.h"
#include "model/configurations/rule_script_source_configuration.h"
#include "store_test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mivo {
namespace {

using test::uuid;

class RuleValidationCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        permissions.cache().current(allRuleSystemPermissionRequirements());
        test::runQueuedCalls();
    }

    /// On wake, run the shell script file at `path`: valid only while the file exists, which
    /// the validator checks each time it runs, so a stale result shows that it did not run.
    AutomationRule scriptFileRule(int id) {
        RuleNode trigger = test::trigger(id + 1, {test::action(id + 2)});
        trigger.instances.push_back({uuid(id + 3), RuleComponentKey(TriggerKeys::systemWake), {}});
        RuleComponentInstance script =
            *catalog.newInstance(RuleComponentKey(QStringLiteral("action.run-shell-script")));
        script.id = uuid(id + 4);
        RuleScriptSourceConfiguration source;
        source.mode = RuleScriptSourceMode::file;
        source.filePath = scriptPath;
        script.configuration.values.insert_or_assign(QStringLiteral("script"), source.componentValue());
        trigger.children[0].instances.push_back(script);
        return test::rule(id, std::move(trigger));
    }
    bool isValid(const AutomationRule& rule) { return validation.result(rule.id).isValid(); }

    test::SimulatedPlatform sim;
    SystemPermissions permissions{sim.platform};
    RuleShortcutCatalog shortcuts{sim.scripts, sim.clock, sim.hub};
    RuleComponentCatalog catalog = RuleComponentCatalog::forPlatform(sim.platform);
    RuleValidationCoordinator validation{RuleValidator{catalog}, permissions.cache(), shortcuts};
    QTemporaryDir folder;
    QString scriptPath = folder.filePath(QStringLiteral("run.sh"));
};

TEST_F(RuleValidationCoordinatorTest, RevalidatesARuleOnlyWhenWhatItsResultDependsOnChanged) {
    AutomationRule rule = scriptFileRule(100);
    validation.update({rule});
    EXPECT_FALSE(isValid(rule));
    QFile file(scriptPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("echo hi\n");
    file.close();

    validation.update({rule});
    EXPECT_FALSE(isValid(rule)) << "the same rules again: not validated";
    rule.title = QStringLiteral("Renamed");
    rule.isEnabled = false;
    rule.startBehavior = RuleStartBehavior::askBeforeRunning;
    validation.validate(rule);
    EXPECT_FALSE(isValid(rule)) << "title, enabled state and behaviours do not count";

    // Adding a rule changes the set of identifiers every rule is checked against.
    const AutomationRule other = test::validRule(200);
    validation.update({rule, other});
    EXPECT_TRUE(isValid(rule));
    EXPECT_TRUE(isValid(other));

    QFile::remove(scriptPath);
    rule.ruleData.children[0].title = QStringLiteral("Run it");
    validation.validate(rule);
    EXPECT_FALSE(isValid(rule)) << "any change of the tree counts";
}

TEST_F(RuleValidationCoordinatorTest, PublishesOnlyResultsWhoseIssuesChanged) {
    const AutomationRule rule = scriptFileRule(100);
    QSignalSpy published(&validation, &RuleValidationCoordinator::resultsChanged);
    validation.update({rule});
    EXPECT_EQ(published.count(), 1);
    const RuleValidationResult first = validation.result(rule.id);
    ASSERT_FALSE(first.issues.empty());

    validation.update({rule, test::validRule(200)});
    EXPECT_EQ(published.count(), 2) << "the new rule's result";
    EXPECT_EQ(validation.result(rule.id), first) << "the same issues with new ids are not stored";

    validation.update({});
    EXPECT_EQ(published.count(), 3);
    EXPECT_TRUE(validation.resultsByRuleID().isEmpty());
    EXPECT_TRUE(validation.result(rule.id).issues.empty());
    validation.update({});
    EXPECT_EQ(published.count(), 3);
}

TEST_F(RuleValidationCoordinatorTest, ADeniedPermissionRevalidatesEveryRuleAtTheNextUpdate) {
    AutomationRule focus = test::validRule(100);
    focus.ruleData.instances[0].key = RuleComponentKey(TriggerKeys::focusedWindowChanged);
    const AutomationRule wake = test::validRule(200);
    validation.update({focus, wake});
    ASSERT_TRUE(isValid(focus));

    sim.probe.setStatus(ProbedPermission::Accessibility, ProbedStatus::Denied);
    permissions.cache().startFullRefresh();
    test::runQueuedCalls();
    EXPECT_TRUE(isValid(focus)) << "nothing changes before the next update";
    validation.update({focus, wake});
    EXPECT_FALSE(isValid(focus));
    EXPECT_TRUE(isValid(wake));
}

} // namespace
} // namespace mivo
