#include "engine/common_variables/common_variable_observation_center.h"
#include "engine/common_variables/live_common_variables.h"
#include "engine/triggers/rule_trigger_event.h"
#include "model/catalog/rule_component_catalog.h"
#include "model/catalog/trigger_keys.h"
#include "platform/sim/simulated_platform.h"
#include "support/task_helpers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <map>

namespace mivo {
namespace {

using namespace std::chrono_literals;
using Event = CommonVariableObservationEvent;
using Family = CommonVariableFamily;

void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

/// Monitor families a test controls: a family can refuse to start or hold its start open.
class FakeChangeSources final : public CommonVariableChangeSources {
public:
    QCoro::Task<std::optional<QUuid>> subscribe(Family family, Handler handler) override {
        ++starts[family];
        if (gate) {
            const std::shared_ptr<AsyncEvent> held = gate;
            co_await held->wait();
        }
        if (refusing.contains(family)) {
            co_return std::nullopt;
        }
        const QUuid token = QUuid::createUuid();
        handlers[token] = {family, std::move(handler)};
        co_return token;
    }
    QCoro::Task<void> unsubscribe(Family, QUuid token) override {
        handlers.erase(token);
        co_return;
    }
    void change(Family family) {
        for (const auto& [token, entry] : handlers) {
            if (entry.first == family) {
                entry.second();
            }
        }
    }

    std::map<Family, int> starts;
    std::set<Family> refusing;
    std::shared_ptr<AsyncEvent> gate;
    std::map<QUuid, std::pair<Family, Handler>> handlers;
};

struct Fixture {
    SimulatedClock clock{QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0, 250), Qt::UTC)};
    FakeChangeSources sources;
    CommonVariableObservationCenter center{clock, sources};
};

/// What is waiting in the stream now, without waiting: an event, none at its end, or
/// "nothing" while it is open and empty.
std::optional<std::optional<Event>> waiting(CommonVariableObservation& observation) {
    CancellationSource cancelled;
    cancelled.cancel();
    test::TaskProbe<std::optional<Event>> probe(observation.next(cancelled.token()));
    if (probe.failed()) {
        return std::nullopt;
    }
    return probe.value();
}

const std::optional<std::optional<Event>> kNothing = std::nullopt;
std::optional<std::optional<Event>> changed() { return std::optional<Event>(Event::changed()); }
std::optional<std::optional<Event>> unavailable(const char* reason) {
    return std::optional<Event>(Event::unavailable(QString::fromUtf8(reason)));
}
const std::optional<std::optional<Event>> kEnded = std::optional<Event>();

TEST(CommonVariableObservationCenter, KeysMapToTheirFamilies) {
    EXPECT_EQ(commonVariableFamilies(QStringLiteral("common.focused-window-title")),
              (QList<Family>{Family::focusedWindow, Family::application}));
    EXPECT_EQ(commonVariableFamilies(QStringLiteral("common.current-time")),
              (QList<Family>{Family::secondBoundary, Family::timeEnvironment}));
    EXPECT_EQ(commonVariableFamilies(QStringLiteral("common.current-week-number")),
              (QList<Family>{Family::dayBoundary, Family::timeEnvironment}));
    EXPECT_TRUE(commonVariableFamilies(QStringLiteral("common.running-applications")).isEmpty());
    EXPECT_EQ(nextSecondBoundary(QDateTime(QDate(2024, 1, 1), QTime(9, 0, 0, 999), Qt::UTC)),
              QDateTime(QDate(2024, 1, 1), QTime(9, 0, 1), Qt::UTC));
    EXPECT_EQ(nextSecondBoundary(QDateTime(QDate(2024, 1, 1), QTime(9, 0, 1), Qt::UTC)),
              QDateTime(QDate(2024, 1, 1), QTime(9, 0, 2), Qt::UTC));
}

TEST(CommonVariableObservationCenter, AKeyThatCannotBeObservedSaysSoAndEnds) {
    Fixture f;
    auto observation = f.center.observe(QStringLiteral("common.trigger-name"));
    EXPECT_EQ(waiting(*observation), unavailable("common_variable_not_observable"));
    EXPECT_EQ(waiting(*observation), kEnded);
    test::runTask(observation->cancel());
    EXPECT_EQ(f.center.subscriptionCount(), 0);
}

TEST(CommonVariableObservationCenter, ObserversOfTheTimeShareOneBoundaryTaskUntilTheLastLeaves) {
    Fixture f;
    auto first = f.center.observe(QStringLiteral("common.current-time"));
    auto second = f.center.observe(QStringLiteral("common.current-date-time"));
    EXPECT_TRUE(f.center.isActive(Family::secondBoundary));
    EXPECT_TRUE(f.center.isActive(Family::timeEnvironment));
    EXPECT_EQ(f.clock.pendingTimerCount(), 1u);

    f.clock.advance(749ms);
    EXPECT_EQ(waiting(*first), kNothing);
    f.clock.advance(1ms); // 12:00:01.000
    EXPECT_EQ(waiting(*first), changed());
    EXPECT_EQ(waiting(*second), changed());
    f.clock.advance(1s);
    EXPECT_EQ(waiting(*first), changed());

    test::runTask(first->cancel());
    EXPECT_EQ(waiting(*first), kEnded);
    EXPECT_TRUE(f.center.isActive(Family::secondBoundary));
    second.reset(); // releasing the stream ends the observation too
    EXPECT_FALSE(f.center.isActive(Family::secondBoundary));
    EXPECT_FALSE(f.center.isActive(Family::timeEnvironment));
    EXPECT_EQ(f.clock.pendingTimerCount(), 0u);
    EXPECT_EQ(f.center.subscriptionCount(), 0);
}

TEST(CommonVariableObservationCenter, LeavingTheDateStopsOnlyTheDayBoundary) {
    Fixture f;
    auto date = f.center.observe(QStringLiteral("common.current-date"));
    auto time = f.center.observe(QStringLiteral("common.current-time"));
    EXPECT_EQ(f.clock.pendingTimerCount(), 2u);
    test::runTask(date->cancel());
    EXPECT_FALSE(f.center.isActive(Family::dayBoundary));
    EXPECT_TRUE(f.center.isActive(Family::timeEnvironment));
    EXPECT_EQ(f.clock.pendingTimerCount(), 1u);
}

TEST(CommonVariableObservationCenter, AFamilyThatCannotStartIsTriedAgainByTheNextObserver) {
    Fixture f;
    f.sources.refusing.insert(Family::audio);
    auto first = f.center.observe(QStringLiteral("common.output-volume"));
    EXPECT_EQ(waiting(*first), unavailable("common_variable_observer_unavailable"));
    EXPECT_EQ(waiting(*first), kNothing) << "the observation stays open";
    EXPECT_FALSE(f.center.isActive(Family::audio));

    f.sources.refusing.clear();
    auto second = f.center.observe(QStringLiteral("common.input-volume"));
    EXPECT_EQ(f.sources.starts[Family::audio], 2);
    EXPECT_TRUE(f.center.isActive(Family::audio));
    f.sources.change(Family::audio);
    turn();
    EXPECT_EQ(waiting(*second), changed());
    EXPECT_EQ(waiting(*first), changed()) << "the first observer still lists the family";
}

TEST(CommonVariableObservationCenter, ACancelDuringTheStartReleasesTheObservationOnceItStarted) {
    Fixture f;
    f.sources.gate = std::make_shared<AsyncEvent>();
    auto observation = f.center.observe(QStringLiteral("common.clipboard-text"));
    EXPECT_TRUE(f.center.isActive(Family::clipboard));
    test::runTask(observation->cancel());
    EXPECT_TRUE(f.sources.handlers.empty());

    f.sources.gate->set();
    EXPECT_TRUE(f.sources.handlers.empty()) << "the token given after the cancel is released at once";
    EXPECT_FALSE(f.center.isActive(Family::clipboard));
}

TEST(CommonVariableObservationCenter, ACentreGoneDuringAStartReleasesWhatTheStartGave) {
    SimulatedClock clock;
    FakeChangeSources sources;
    sources.gate = std::make_shared<AsyncEvent>();
    auto center = std::make_unique<CommonVariableObservationCenter>(clock, sources);
    auto observation = center->observe(QStringLiteral("common.wifi-network-name"));
    center.reset();
    EXPECT_EQ(waiting(*observation), kEnded);
    sources.gate->set();
    EXPECT_TRUE(sources.handlers.empty());
    test::runTask(observation->started());
}

TEST(CommonVariableObservationCenter, AnObserverArrivingDuringTheStartSharesIt) {
    Fixture f;
    f.sources.gate = std::make_shared<AsyncEvent>();
    auto first = f.center.observe(QStringLiteral("common.clipboard-text"));
    test::runTask(first->cancel());
    auto second = f.center.observe(QStringLiteral("common.clipboard-text"));
    f.sources.gate->set();
    EXPECT_EQ(f.sources.starts[Family::clipboard], 1);
    EXPECT_EQ(f.sources.handlers.size(), 1u);
    test::runTask(second->started());
    f.sources.change(Family::clipboard);
    turn();
    EXPECT_EQ(waiting(*second), changed());
}

TEST(CommonVariableObservationCenter, DayBoundariesFollowTheZoneAcrossASkippedMidnight) {
    // Santiago skipped 2023-09-03 00:00 (-04): the day began at 01:00 (-03), 04:00 UTC.
    SimulatedClock clock{QDateTime(QDate(2023, 9, 3), QTime(3, 59), Qt::UTC)};
    clock.setTimeZone(QTimeZone("America/Santiago"));
    FakeChangeSources sources;
    CommonVariableObservationCenter center{clock, sources};
    auto observation = center.observe(QStringLiteral("common.current-day-of-the-week"));

    clock.advance(60s - 1ms);
    EXPECT_EQ(waiting(*observation), kNothing);
    clock.advance(1ms);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2023, 9, 3), QTime(4, 0), Qt::UTC));
    EXPECT_EQ(waiting(*observation), changed());
    // The next midnight exists: 2023-09-04 00:00 (-03).
    clock.advance(23h - 1ms);
    EXPECT_EQ(waiting(*observation), kNothing);
    clock.advance(1ms);
    EXPECT_EQ(waiting(*observation), changed());
    EXPECT_EQ(
        nextDayBoundary(QDateTime(QDate(2023, 9, 2), QTime(12, 0), Qt::UTC), QTimeZone("America/Santiago")),
        QDateTime(QDate(2023, 9, 3), QTime(4, 0), Qt::UTC));
}

TEST(CommonVariableObservationCenter, AZoneChangeTellsTheZoneObserverOnce) {
    Fixture f;
    auto observation = f.center.observe(QStringLiteral("common.current-time-zone"));
    f.clock.setTimeZone(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(waiting(*observation), changed());
    EXPECT_EQ(waiting(*observation), kNothing);
}

TEST(LiveCommonVariables, ClipboardTextAndItsChangesOnTheSimulatedDesktop) {
    SimulatedPlatform simulated;
    LiveCommonVariables live(simulated.platform, QStringLiteral("en_US"));
    const RuleCommonVariableResolver resolver = live.resolver();
    const QString key = QStringLiteral("common.clipboard-text");
    turn();
    EXPECT_EQ(resolver.value(key, nullptr, simulated.clock.now()), RuleComponentValue::string(QString()))
        << "an empty clipboard gives the empty text";

    auto observation = live.observationCenter().observe(key);
    test::runTask(observation->started());
    simulated.clipboard.copy(QStringLiteral("one"));
    simulated.clipboard.copy(QStringLiteral("two"));
    simulated.clipboard.copy(QStringLiteral("three"));
    EXPECT_EQ(test::runTask(live.source().read(key, simulated.clock.now())),
              RuleComponentValue::string(QStringLiteral("three")));
    turn();
    EXPECT_EQ(waiting(*observation), changed());
    EXPECT_EQ(waiting(*observation), kNothing) << "three quick changes leave one event";
    EXPECT_EQ(resolver.value(key, nullptr, simulated.clock.now()),
              RuleComponentValue::string(QStringLiteral("three")));

    simulated.clipboard.setUnavailable(true);
    simulated.clipboard.copy(QStringLiteral("silent owner"));
    EXPECT_EQ(test::runTask(live.source().read(key, simulated.clock.now())),
              RuleComponentValue::string(QString()));
}

TEST(LiveCommonVariables, TheWindowFocusedBeforeIsRemembered) {
    SimulatedPlatform simulated;
    simulated.workspace.addApplication({5, QStringLiteral("org.example.A"), {}, QStringLiteral("A")});
    simulated.windowSystem.setWindows({{1, 5, QStringLiteral("First"), QRect(0, 0, 10, 10), false},
                                       {2, 5, QStringLiteral("Second"), QRect(5, 5, 20, 20), false}});
    simulated.windowSystem.setActiveWindow(1);
    LiveCommonVariables live(simulated.platform, QStringLiteral("en_US"));
    const RuleCommonVariableResolver resolver = live.resolver();
    const QDateTime now = simulated.clock.now();
    EXPECT_EQ(resolver.value(QStringLiteral("common.previously-focused-window-title"), nullptr, now),
              std::nullopt);

    simulated.windowSystem.setActiveWindow(2);
    EXPECT_EQ(resolver.value(QStringLiteral("common.focused-window-title"), nullptr, now),
              RuleComponentValue::string(QStringLiteral("Second")));
    EXPECT_EQ(resolver.value(QStringLiteral("common.previously-focused-window-title"), nullptr, now),
              RuleComponentValue::string(QStringLiteral("First")));

    auto observation = live.observationCenter().observe(QStringLiteral("common.focused-window-width"));
    test::runTask(observation->started());
    simulated.windowSystem.setWindows({{1, 5, QStringLiteral("First"), QRect(0, 0, 10, 10), false},
                                       {2, 5, QStringLiteral("Second"), QRect(5, 5, 30, 20), false}});
    turn();
    EXPECT_EQ(waiting(*observation), changed()) << "a resize of the focused window";
}

} // namespace
} // namespace mivo

namespace mivo {
namespace {

TEST(LiveCommonVariables, AFamilyWithoutItsServiceCannotStart) {
    SimulatedPlatform simulated;
    Platform withoutAudio = simulated.platform;
    withoutAudio.audio = nullptr;
    LiveCommonVariables live(withoutAudio, QStringLiteral("en_US"));
    auto observation = live.observationCenter().observe(QStringLiteral("common.output-volume"));
    test::runTask(observation->started());
    EXPECT_EQ(waiting(*observation), unavailable("common_variable_observer_unavailable"));
    EXPECT_EQ(waiting(*observation), kNothing);
}

TEST(LiveCommonVariables, TheInstalledHookServesResolversWithoutAProviderWhileItLives) {
    SimulatedPlatform simulated;
    const RuleCommonVariableResolver plain;
    const QString key = QStringLiteral("common.connected-display-count");
    {
        LiveCommonVariables live(simulated.platform, QStringLiteral("en_US"));
        live.installLiveValueProvider();
        EXPECT_EQ(plain.value(key, nullptr, simulated.clock.now()), RuleComponentValue::integer(1));
    }
    EXPECT_EQ(plain.value(key, nullptr, simulated.clock.now()), std::nullopt);
}

} // namespace
} // namespace mivo

namespace mivo {
namespace {

TEST(LiveCommonVariables, APinnedSnapshotHidesLiveValuesButNotTheTriggersName) {
    SimulatedPlatform simulated;
    LiveCommonVariables live(simulated.platform, QStringLiteral("en_US"));
    RuleCommonVariableResolver resolver =
        live.resolver(RuleComponentCatalog::forPlatform(simulated.platform));
    resolver.fixedSnapshot = RuleComponentValue::Dictionary{
        {QStringLiteral("common.output-volume"), RuleComponentValue::integer(7)}};
    const RuleComponentKey trigger(TriggerKeys::inputClipboardChanged);
    const RuleTriggerEvent event = RuleTriggerEvent::make(
        trigger, RuleTriggerSubscriptionKey{trigger, QString()}, simulated.clock.now(), {});
    const QDateTime now = simulated.clock.now();
    EXPECT_EQ(resolver.value(QStringLiteral("common.output-volume"), &event, now),
              RuleComponentValue::integer(7));
    EXPECT_EQ(resolver.value(QStringLiteral("common.connected-display-count"), &event, now), std::nullopt);
    const auto name = resolver.value(QStringLiteral("common.trigger-name"), &event, now);
    ASSERT_TRUE(name.has_value());
    ASSERT_NE(name->asString(), nullptr);
    EXPECT_FALSE(name->asString()->isEmpty());
    EXPECT_EQ(resolver.value(QStringLiteral("common.trigger-name"), nullptr, now), std::nullopt);
}

} // namespace
} // namespace mivo
