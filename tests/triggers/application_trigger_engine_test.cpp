#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_window_system.h"
#include "platform/sim/simulated_workspace.h"
#include "triggers/focused_window_trigger_provider.h"
#include "triggers/frontmost_application_changed_trigger_provider.h"
#include "triggers/script_trigger_engine_fixture.h"
#include "triggers/trigger_test_support.h"
#include "triggers/workspace_application_trigger_provider.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mivo::test {
namespace {

void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

RunningApplication app(qint64 pid, std::optional<QString> id, std::optional<QString> name) {
    return {pid, std::move(id), std::nullopt, std::move(name)};
}

struct ApplicationTriggers : ::testing::Test {
    SimulatedClock clock{QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)};
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());
    SimulatedWorkspace workspace{clock};
    WorkspaceApplicationMonitor applications{workspace};

    /// The key of a rule whose trigger names `target`.
    RuleTriggerSubscriptionKey keyFor(const RuleComponentKey& trigger,
                                      const RuleApplicationReference& target) const {
        RuleComponentInstance instance{
            QUuid::createUuid(), trigger,
            RuleComponentConfiguration{
                {{QStringLiteral("application"), RuleComponentValue::application(target)}}}};
        return RuleTriggerSubscriptionKey::make(instance, catalog);
    }
    static QStringList processesOf(const std::vector<RuleTriggerEvent>& events, const QString& prefix) {
        QStringList seen;
        for (const RuleTriggerEvent& event : events) {
            const RuleComponentValue& pid = event.payload.values.at(prefix + u".processID"_qs);
            seen.append(QString::number(*pid.asInteger()));
        }
        return seen;
    }
};

TEST_F(ApplicationTriggers, LaunchRulesFireForTheApplicationsTheyName) {
    auto provider = WorkspaceApplicationTriggerProvider::makeAll(applications, clock).front();
    const QString prefix = WorkspaceApplicationTriggerProvider::launchKey().rawValue();
    const auto editor =
        keyFor(WorkspaceApplicationTriggerProvider::launchKey(), {{}, u"ORG.EXAMPLE.editor"_qs, {}});
    const auto viewer = keyFor(WorkspaceApplicationTriggerProvider::launchKey(), {u"Viewer"_qs, {}, {}});
    const auto any = keyFor(WorkspaceApplicationTriggerProvider::launchKey(),
                            {{}, RuleApplicationReference::anyApplicationBundleIdentifier(), {}});
    EXPECT_NE(editor, viewer);
    runTask(provider->update({editor, viewer}));

    workspace.addApplication(app(10, u"org.example.Editor"_qs, u"Editor"_qs));
    turn();
    auto events = takeEvents(*provider->eventStream());
    ASSERT_EQ(events.size(), 1u) << "one launch, one matching key";
    EXPECT_EQ(events[0].subscriptionKey, editor);
    workspace.addApplication(app(11, u"org.example.Other"_qs, u"Other"_qs));
    turn();
    EXPECT_TRUE(takeEvents(*provider->eventStream()).empty());

    runTask(provider->update({any}));
    workspace.addApplication(app(12, std::nullopt, std::nullopt));
    workspace.addApplication(app(13, u"org.example.Third"_qs, u"Third"_qs));
    turn();
    events = takeEvents(*provider->eventStream());
    EXPECT_EQ(processesOf(events, prefix), (QStringList{u"12"_qs, u"13"_qs}));
    EXPECT_EQ(events[0].payload.values.at(prefix + u".appName"_qs), RuleComponentValue::string(QString()));
    EXPECT_EQ(events[0].payload.values.size(), 4u);
}

TEST_F(ApplicationTriggers, TheLastQuitRuleGoneTheWatchIsGone) {
    auto provider = WorkspaceApplicationTriggerProvider::makeAll(applications, clock).at(1);
    ASSERT_EQ(provider->componentKey(), WorkspaceApplicationTriggerProvider::quitKey());
    workspace.addApplication(app(10, u"org.example.Editor"_qs, u"Editor"_qs));
    workspace.addApplication(app(11, u"org.example.Other"_qs, u"Other"_qs));
    runTask(provider->update({keyFor(provider->componentKey(), {u"editor"_qs, {}, {}})}));
    EXPECT_TRUE(applications.isObserving(WorkspaceApplicationEvent::didTerminate));
    workspace.removeApplication(10);
    turn();
    EXPECT_EQ(takeEvents(*provider->eventStream()).size(), 1u);

    runTask(provider->update({}));
    EXPECT_FALSE(applications.isObserving(WorkspaceApplicationEvent::didTerminate));
    workspace.removeApplication(11);
    turn();
    EXPECT_TRUE(takeEvents(*provider->eventStream()).empty());
}

TEST_F(ApplicationTriggers, TheLaunchProviderTakesLaunchesHandedIn) {
    AppLaunchTriggerProvider provider(WorkspaceApplicationTriggerProvider::launchKey(), applications, clock);
    const auto editor = keyFor(provider.componentKey(), {{}, u"org.example.editor"_qs, {}});
    runTask(provider.update({editor, keyFor(provider.componentKey(), {{}, u"org.example.viewer"_qs, {}})}));
    provider.handleLaunch(app(10, u"org.example.Editor"_qs, u"Editor"_qs));
    const auto events = takeEvents(*provider.eventStream());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subscriptionKey, editor);
}

TEST_F(ApplicationTriggers, FrontmostChangesNameTheApplicationBefore) {
    FrontmostApplicationChangedTriggerProvider provider(workspace, applications, clock);
    const QString prefix = FrontmostApplicationChangedTriggerProvider::key().rawValue();
    const RunningApplication a = app(1, u"org.example.A"_qs, u"A"_qs);
    const RunningApplication b = app(2, u"org.example.B"_qs, u"B"_qs);
    workspace.addApplication(a);
    workspace.addApplication(b);
    workspace.setFrontmost(1);
    runTask(provider.update({keyOf(prefix, u"1"_qs), keyOf(prefix, u"2"_qs)}));

    const auto names = [&](const std::vector<RuleTriggerEvent>& events) {
        QStringList seen;
        for (const RuleTriggerEvent& event : events) {
            seen.append(*event.payload.values.at(prefix + u".appName"_qs).asString() + u" after "_qs +
                        *event.payload.values.at(prefix + u".previousAppName"_qs).asString());
        }
        return seen;
    };
    const auto switchTo = [&](qint64 pid) {
        workspace.setFrontmost(pid);
        turn();
        return names(takeEvents(*provider.eventStream()));
    };
    EXPECT_EQ(switchTo(2), (QStringList{u"B after A"_qs, u"B after A"_qs})) << "one event per key";
    EXPECT_EQ(switchTo(1), (QStringList{u"A after B"_qs, u"A after B"_qs}));

    // The same process again (brought forward after nothing was) changes nothing.
    workspace.setFrontmost(std::nullopt);
    EXPECT_TRUE(switchTo(1).isEmpty());
    // A relaunch is another process.
    workspace.removeApplication(2);
    workspace.addApplication(app(3, u"org.example.B"_qs, u"B"_qs));
    EXPECT_EQ(switchTo(3).size(), 2);

    // Nothing in front when observing starts: the first activation only sets the start.
    runTask(provider.update({}));
    EXPECT_FALSE(applications.isObserving(WorkspaceApplicationEvent::didActivate));
    workspace.setFrontmost(std::nullopt);
    runTask(provider.update({keyOf(prefix)}));
    EXPECT_TRUE(switchTo(1).isEmpty());
    EXPECT_EQ(switchTo(3), QStringList{u"B after A"_qs});
}

TEST_F(ApplicationTriggers, FocusedWindowProvidersCarryTheirPayloads) {
    SimulatedWindowSystem windows;
    FocusedWindowHistoryStore history;
    FocusedWindowMonitor monitor{&windows, &workspace, applications, history};
    auto providers = FocusedWindowTriggerProvider::makeAll(monitor, clock);
    workspace.addApplication(app(1, u"org.example.A"_qs, u"A"_qs));
    QList<DesktopWindow> list = {{11, 1, u"One"_qs, QRect(10, 20, 300, 200)},
                                 {12, 1, u"Two"_qs, QRect(0, 0, 50, 50)}};
    windows.setState(list, 11);
    workspace.setFrontmost(1);
    for (auto& provider : providers) {
        const QString key = provider->componentKey().rawValue();
        runTask(provider->update({keyOf(key, u"first"_qs), keyOf(key, u"second"_qs)}));
    }
    const auto taken = [&](int index) {
        return takeEvents(*providers.at(index)->eventStream());
    };
    const QString focusKey = providers[0]->componentKey().rawValue();
    const QString frameKey = providers[1]->componentKey().rawValue();
    const QString titleKey = providers[2]->componentKey().rawValue();

    list[0].frame = QRect(11, 20, 300, 200);
    windows.setWindows(list);
    auto events = taken(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload.values.size(), 14u);
    EXPECT_EQ(events[0].payload.values.at(frameKey + u".windowX"_qs), RuleComponentValue::number(11));
    EXPECT_EQ(events[0].payload.values.at(frameKey + u".previousWindowX"_qs), RuleComponentValue::number(10));
    EXPECT_EQ(events[0].payload.values.at(frameKey + u".previousWindowWidth"_qs),
              RuleComponentValue::number(300));

    list[0].title = u"One edited"_qs;
    windows.setWindows(list);
    events = taken(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload.values.size(), 7u);
    EXPECT_EQ(events[0].payload.values.at(titleKey + u".previousWindowTitle"_qs),
              RuleComponentValue::string(u"One"_qs));
    EXPECT_EQ(events[0].payload.values.at(titleKey + u".windowTitle"_qs),
              RuleComponentValue::string(u"One edited"_qs));

    windows.setActiveWindow(12);
    events = taken(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload.values.size(), 10u);
    EXPECT_EQ(events[0].payload.values.at(focusKey + u".windowTitle"_qs),
              RuleComponentValue::string(u"Two"_qs));
    EXPECT_TRUE(taken(1).empty());
    EXPECT_TRUE(taken(2).empty());
}

} // namespace
} // namespace mivo::test

namespace mivo::test {
namespace {

class ApplicationTriggerRuntime : public ScriptTriggerEngineFixture {
protected:
    AutomationRule ruleFor(const char* trigger, RuleComponentValue::Dictionary values = {}) {
        AutomationRule rule = ruleOf({nodeOf(RuleNodeKind::action, {instanceOf(kStepKey)})});
        rule.ruleData.instances = {
            instanceOf(RuleComponentKey(QString::fromLatin1(trigger)), std::move(values))};
        return rule;
    }
};

TEST_F(ApplicationTriggerRuntime, TheEngineArmsApplicationAndFocusRulesOnTheSharedMonitors) {
    sim.workspace.addApplication({1, u"org.example.A"_qs, {}, u"A"_qs});
    sim.windowSystem.setState({{11, 1, u"One"_qs, QRect(0, 0, 10, 10)}}, 11);
    sim.workspace.setFrontmost(1);
    const AutomationRule launch =
        ruleFor(TriggerKeys::appLaunch.data(),
                {{u"application"_qs, RuleComponentValue::application({u"b"_qs, {}, {}})}});
    const AutomationRule focus = ruleFor(TriggerKeys::focusedWindowChanged.data());
    arm({launch, focus});

    sim.workspace.addApplication({2, u"org.example.B"_qs, {}, u"B"_qs});
    sim.windowSystem.setState(
        {{21, 2, u"Two"_qs, QRect(0, 0, 10, 10)}, {11, 1, u"One"_qs, QRect(0, 0, 10, 10)}}, 21);
    sim.workspace.setFrontmost(2);
    const auto runs = runsAfter(2);
    EXPECT_EQ(ruleIDsOf(runs), ruleIDsOf({{launch.id, {}}, {focus.id, {}}}));
    EXPECT_EQ(commonVariables->focusedWindowHistory().previousSnapshot()->windowTitle, u"One"_qs);
}

} // namespace
} // namespace mivo::test
