#include "engine/common_variables/workspace_application_monitor.h"
#include "model/catalog/rule_component_catalog.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/x11_application_windows.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_workspace.h"
#include "triggers/trigger_test_support.h"
#include "triggers/window_client.h"
#include "triggers/window_lifecycle_trigger_provider.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Kind = WindowLifecycleEventKind;

struct WindowLifecycleOnX11 : ::testing::Test {
    SystemClock clock;
    X11Desktop desktop;
    X11Workspace workspace{desktop, clock};
    WorkspaceApplicationMonitor applications{workspace};
    X11ApplicationWindows windows{desktop};
    std::shared_ptr<WindowLifecycleMonitor> monitor = std::make_shared<WindowLifecycleMonitor>(
        WindowLifecycleMonitor::Services{&windows, &workspace, &applications, nullptr, &clock, nullptr});
    std::vector<std::shared_ptr<RuleTriggerProvider>> providers =
        WindowLifecycleTriggerProvider::makeAll(monitor, clock);
    RuleComponentCatalog catalog =
        RuleComponentCatalog::builtIn(clock, RuleCatalogContext{}, RulePlatformFeatures::all());

    void TearDown() override {
        // Reads still answering are dropped before the services go.
        providers.clear();
        monitor.reset();
        detail::spinUntil([] { return false; }, 100ms);
    }

    RuleTriggerProvider& provider(Kind kind) { return *providers.at(std::size_t(kind)); }
    RuleTriggerSubscriptionKey keyFor(Kind kind, const QString& name) const {
        RuleComponentInstance instance{
            QUuid::createUuid(), WindowLifecycleTriggerProvider::keyFor(kind),
            RuleComponentConfiguration{
                {{QStringLiteral("application"), RuleComponentValue::application({name, {}, {}})}}}};
        return RuleTriggerSubscriptionKey::make(instance, catalog);
    }
    bool observes(qint64 pid) const { return monitor->observedProcesses().contains(pid); }
    /// The events `provider` yields within a few seconds, waiting for at least `count`.
    static std::vector<RuleTriggerEvent> eventsOf(RuleTriggerProvider& provider, std::size_t count) {
        detail::spinUntil([&] { return std::size_t(provider.eventStream()->pendingCount()) >= count; }, 10s);
        detail::spinUntil([] { return false; }, 300ms);
        return takeEvents(*provider.eventStream());
    }
    static const RuleComponentValue& value(const RuleTriggerEvent& event, const QString& name) {
        return event.payload.values.at(event.componentKey.rawValue() + u'.' + name);
    }
};

TEST_F(WindowLifecycleOnX11, ACreatedMinimizedAndClosedWindowFireTheirRules) {
    WindowClient client(QStringLiteral("LifecycleA"));
    ASSERT_TRUE(client.open(u"main"_qs, u"Main"_qs));
    const qint64 pid = client.processIdentifier();
    ASSERT_TRUE(detail::spinUntil([&] { return runningApplication(workspace, pid).has_value(); }, 10s));

    const auto created = keyFor(Kind::created, u"LifecycleA"_qs);
    const auto elsewhere = keyFor(Kind::created, u"SomeOtherApplication"_qs);
    runTask(provider(Kind::created).update({created, elsewhere}));
    runTask(provider(Kind::minimized).update({keyFor(Kind::minimized, u"LifecycleA"_qs)}));
    runTask(provider(Kind::closed).update({keyFor(Kind::closed, u"LifecycleA"_qs)}));
    ASSERT_TRUE(detail::spinUntil([&] { return observes(pid); }, 5s));
    detail::spinUntil([] { return false; }, 500ms);
    EXPECT_TRUE(takeEvents(*provider(Kind::created).eventStream()).empty())
        << "the first window is a baseline";

    // A dialog is no standard window.
    ASSERT_TRUE(client.openTransient(u"dialog"_qs, u"main"_qs, u"Dialog"_qs));
    const std::optional<quint64> second = client.open(u"second"_qs, u"Second"_qs);
    ASSERT_TRUE(second);
    auto events = eventsOf(provider(Kind::created), 1);
    ASSERT_EQ(events.size(), 1u) << "only the rule that names the client";
    EXPECT_EQ(events[0].subscriptionKey, created);
    EXPECT_EQ(value(events[0], u"appName"_qs), RuleComponentValue::string(u"LifecycleA"_qs));
    EXPECT_EQ(value(events[0], u"windowCount"_qs), RuleComponentValue::integer(2))
        << "the dialog not counted";
    EXPECT_EQ(value(events[0], u"windowID"_qs), RuleComponentValue::string(QString::number(*second)));
    EXPECT_EQ(value(events[0], u"windowTitle"_qs), RuleComponentValue::string(u"Second"_qs));

    ASSERT_TRUE(xdotool({u"windowminimize"_qs, u"--sync"_qs, QString::number(*second)}));
    events = eventsOf(provider(Kind::minimized), 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(value(events[0], u"windowID"_qs), RuleComponentValue::string(QString::number(*second)));
    EXPECT_FALSE(events[0].payload.values.contains(events[0].componentKey.rawValue() + u".windowCount"_qs));

    ASSERT_TRUE(client.close(u"second"_qs));
    events = eventsOf(provider(Kind::closed), 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(value(events[0], u"windowCount"_qs), RuleComponentValue::integer(1));
    EXPECT_EQ(value(events[0], u"windowTitle"_qs), RuleComponentValue::string(u"Second"_qs));
    EXPECT_TRUE(takeEvents(*provider(Kind::created).eventStream()).empty());
}

TEST_F(WindowLifecycleOnX11, AnArmedClosedRuleCostsNoXTrafficOnAnIdleDesktop) {
    WindowClient client(QStringLiteral("LifecycleB"));
    ASSERT_TRUE(client.open(u"main"_qs, u"Main"_qs));
    ASSERT_TRUE(client.open(u"other"_qs, u"Other"_qs));
    const qint64 pid = client.processIdentifier();
    ASSERT_TRUE(detail::spinUntil([&] { return runningApplication(workspace, pid).has_value(); }, 10s));
    runTask(provider(Kind::closed).update({keyFor(Kind::closed, u"LifecycleB"_qs)}));
    ASSERT_TRUE(detail::spinUntil([&] { return observes(pid); }, 5s));
    detail::spinUntil([] { return false; }, 1s);

    const quint64 before = desktop.requestsSent();
    EXPECT_GT(before, 0u);
    detail::spinUntil([] { return false; }, 5s); // several polls of the application's windows
    EXPECT_EQ(desktop.requestsSent(), before);
}

} // namespace
} // namespace mivo::test
