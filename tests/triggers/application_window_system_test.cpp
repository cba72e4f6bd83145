#include "engine/common_variables/focused_window_monitor.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_window_system.h"
#include "platform/linux/x11_workspace.h"
#include "triggers/focused_window_trigger_provider.h"
#include "triggers/frontmost_application_changed_trigger_provider.h"
#include "triggers/trigger_test_support.h"
#include "triggers/window_client.h"
#include "triggers/workspace_application_trigger_provider.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace mivo::test {
namespace {

struct ApplicationWindowsOnX11 : ::testing::Test {
    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace{desktop, clock};
    X11WindowSystem windows{desktop};
    WorkspaceApplicationMonitor applications{workspace};
    FocusedWindowHistoryStore history;
    FocusedWindowMonitor monitor{&windows, &workspace, applications, history};
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());

    RuleTriggerSubscriptionKey keyFor(const RuleComponentKey& trigger, const QString& name) const {
        RuleComponentInstance instance{
            QUuid::createUuid(), trigger,
            RuleComponentConfiguration{
                {{QStringLiteral("application"), RuleComponentValue::application({name, {}, {}})}}}};
        return RuleTriggerSubscriptionKey::make(instance, catalog);
    }
    bool isRunning(qint64 pid) const {
        const auto all = workspace.runningApplications();
        return std::any_of(all.begin(), all.end(),
                           [pid](const RunningApplication& a) { return a.processIdentifier == pid; });
    }
    /// The events `provider` yields within a few seconds, waiting for at least `count`.
    static std::vector<RuleTriggerEvent> eventsOf(RuleTriggerProvider& provider, std::size_t count) {
        detail::spinUntil([&] { return std::size_t(provider.eventStream()->pendingCount()) >= count; }, 10s);
        detail::spinUntil([] { return false; }, 300ms);
        return takeEvents(*provider.eventStream());
    }
    static QString text(const RuleTriggerEvent& event, const QString& key) {
        const RuleComponentValue& value = event.payload.values.at(event.componentKey.rawValue() + u'.' + key);
        return value.asString() != nullptr ? *value.asString() : QString::number(*value.asNumber());
    }
};

TEST_F(ApplicationWindowsOnX11, ALaunchFiresTheRuleNamingItsApplication) {
    WindowClient first(QStringLiteral("ClientA"));
    ASSERT_TRUE(first.open(QStringLiteral("main"), QStringLiteral("First")));
    ASSERT_TRUE(detail::spinUntil([&] { return isRunning(first.processIdentifier()); }, 10s));

    auto launch = WorkspaceApplicationTriggerProvider::makeAll(applications, clock).front();
    const auto forB = keyFor(launch->componentKey(), QStringLiteral("ClientB"));
    runTask(launch->update({forB, keyFor(launch->componentKey(), QStringLiteral("ClientA"))}));
    WindowClient second(QStringLiteral("ClientB"));
    ASSERT_TRUE(second.open(QStringLiteral("main"), QStringLiteral("Second")));

    const auto events = eventsOf(*launch, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subscriptionKey, forB);
    EXPECT_EQ(text(events[0], u"appName"_qs), u"ClientB"_qs);
}

TEST_F(ApplicationWindowsOnX11, ActivationTitleAndMoveReachTheirTriggers) {
    WindowClient first(QStringLiteral("ClientA"));
    WindowClient second(QStringLiteral("ClientB"));
    const auto a = first.open(QStringLiteral("main"), QStringLiteral("Alpha"));
    const auto b = second.open(QStringLiteral("main"), QStringLiteral("Beta"));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(*a)}));
    ASSERT_TRUE(detail::spinUntil(
        [&] { return workspace.frontmostProcessIdentifier() == first.processIdentifier(); }, 10s));

    FrontmostApplicationChangedTriggerProvider frontmost(workspace, applications, clock);
    auto focused = FocusedWindowTriggerProvider::makeAll(monitor, clock);
    runTask(frontmost.update({keyOf(frontmost.componentKey().rawValue())}));
    for (auto& provider : focused) {
        runTask(provider->update({keyOf(provider->componentKey().rawValue())}));
    }
    ASSERT_TRUE(detail::spinUntil([&] { return monitor.current().has_value(); }, 5s));

    ASSERT_TRUE(xdotool({u"windowactivate"_qs, u"--sync"_qs, QString::number(*b)}));
    // Openbox may hand the focus back and forth once before it settles: every change is a
    // change, each measured from the one before.
    const auto switched = eventsOf(frontmost, 1);
    ASSERT_GE(switched.size(), 1u);
    EXPECT_EQ(text(switched.front(), u"appName"_qs), u"ClientB"_qs);
    EXPECT_EQ(text(switched.front(), u"previousAppName"_qs), u"ClientA"_qs);
    for (std::size_t index = 1; index < switched.size(); ++index) {
        EXPECT_EQ(text(switched[index], u"previousAppName"_qs), text(switched[index - 1], u"appName"_qs));
    }
    EXPECT_EQ(text(switched.back(), u"appName"_qs), u"ClientB"_qs);
    const auto focus = eventsOf(*focused[0], 1);
    ASSERT_GE(focus.size(), 1u);
    EXPECT_EQ(text(focus.front(), u"windowTitle"_qs), u"Beta"_qs);
    EXPECT_EQ(text(focus.back(), u"windowTitle"_qs), u"Beta"_qs);
    EXPECT_EQ(history.previousSnapshot()->windowTitle, u"Alpha"_qs);

    ASSERT_TRUE(xdotool({u"set_window"_qs, u"--name"_qs, u"Beta renamed"_qs, QString::number(*b)}));
    const auto titled = eventsOf(*focused[2], 1);
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(text(titled[0], u"previousWindowTitle"_qs), u"Beta"_qs);
    EXPECT_EQ(text(titled[0], u"windowTitle"_qs), u"Beta renamed"_qs);

    const ApplicationWindowFrame before = monitor.current()->frame;
    EXPECT_GT(before.width, 400) << "the outer rectangle: the window manager's frame included";
    EXPECT_GT(before.height, 300);
    ASSERT_TRUE(xdotool({u"windowmove"_qs, u"--sync"_qs, QString::number(*b), u"333"_qs, u"222"_qs}));
    const auto moved = eventsOf(*focused[1], 1);
    ASSERT_GE(moved.size(), 1u);
    const RuleTriggerEvent& last = moved.back();
    EXPECT_EQ(text(moved.front(), u"previousWindowX"_qs), QString::number(before.x));
    EXPECT_EQ(text(moved.front(), u"previousWindowY"_qs), QString::number(before.y));
    EXPECT_EQ(text(last, u"windowX"_qs), QString::number(monitor.current()->frame.x));
    EXPECT_NE(monitor.current()->frame, before);
    EXPECT_EQ(text(last, u"windowWidth"_qs), QString::number(before.width)) << "a move keeps the size";
    EXPECT_TRUE(eventsOf(*focused[0], 0).empty()) << "no focus change for a move or a title";

    ASSERT_TRUE(xdotool({u"windowminimize"_qs, u"--sync"_qs, QString::number(*b)}));
    EXPECT_TRUE(detail::spinUntil(
        [&] {
            const auto all = windows.windows();
            return std::any_of(all.begin(), all.end(), [&](const DesktopWindow& window) {
                return window.id == *b && window.minimized;
            });
        },
        5s))
        << "minimised is the window manager's hidden state";
}

} // namespace
} // namespace mivo::test
