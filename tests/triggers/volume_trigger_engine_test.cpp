#include "platform/sim/simulated_clock.h"
#include "platform/sim/simulated_volume_monitor.h"
#include "triggers/trigger_test_support.h"
#include "triggers/volume_trigger_provider.h"

#include <gtest/gtest.h>

namespace mivo::test {
namespace {

using Type = VolumeTriggerProvider::EventType;

TEST(VolumeInfo, NameFromTheLabelElseThePath) {
    struct Case {
        VolumeNotice notice;
        std::optional<std::pair<QString, QString>> info;
    };
    const Case cases[] = {
        {{QStringLiteral(" Backup "), QStringLiteral("/media/me/BACKUP ")},
         std::pair{QStringLiteral("Backup"), QStringLiteral("/media/me/BACKUP")}},
        {{QStringLiteral("  "), QStringLiteral("/media/me/USB STICK")},
         std::pair{QStringLiteral("USB STICK"), QStringLiteral("/media/me/USB STICK")}},
        {{QStringLiteral("Photos"), {}}, std::pair{QStringLiteral("Photos"), QString()}},
        {{{}, {}}, std::nullopt},
        {{QStringLiteral(" "), QStringLiteral("\n")}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto info = VolumeInfo::of(c.notice);
        ASSERT_EQ(info.has_value(), c.info.has_value()) << c.notice.path.toStdString();
        if (info) {
            EXPECT_EQ(info->name, c.info->first);
            EXPECT_EQ(info->path, c.info->second);
        }
    }
}

TEST(VolumeTrigger, EachInstanceReactsToItsOwnKindOnly) {
    SimulatedClock clock;
    SimulatedVolumeMonitor volumes;
    VolumeTriggerProvider mounted{Type::mounted, &volumes, clock};
    VolumeTriggerProvider unmounted{Type::unmounted, &volumes, clock};
    runTask(mounted.update({keyOf(mounted.componentKey().rawValue())}));
    runTask(unmounted.update({keyOf(unmounted.componentKey().rawValue())}));

    volumes.mount({QStringLiteral("Backup"), QStringLiteral("/media/me/Backup")});
    volumes.mount({{}, {}});
    EXPECT_TRUE(takeEvents(*unmounted.eventStream()).empty()) << "the unmount instance ignores mounts";
    const auto events = takeEvents(*mounted.eventStream());
    ASSERT_EQ(events.size(), 1U) << "a notice without a volume yields nothing";
    EXPECT_EQ(
        events[0].payload.values,
        (RuleComponentValue::Dictionary{{QStringLiteral("trigger.input.volume-mounted.volumeName"),
                                         RuleComponentValue::string(QStringLiteral("Backup"))},
                                        {QStringLiteral("trigger.input.volume-mounted.volumePath"),
                                         RuleComponentValue::string(QStringLiteral("/media/me/Backup"))}}));

    volumes.unmount({QStringLiteral("Backup"), QStringLiteral("/media/me/Backup")});
    EXPECT_TRUE(takeEvents(*mounted.eventStream()).empty());
    EXPECT_EQ(takeEvents(*unmounted.eventStream()).size(), 1U);

    runTask(unmounted.update({}));
    volumes.unmount({QStringLiteral("Backup"), QStringLiteral("/media/me/Backup")});
    EXPECT_TRUE(takeEvents(*unmounted.eventStream()).empty()) << "nothing is kept while no rule listens";
}

} // namespace
} // namespace mivo::test
