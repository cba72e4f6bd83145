#include "platform/linux/upower_power_source.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(UPowerPowerSource, StateFromTheServicesProperties) {
    const auto battery = [](uint type, uint state, double percentage, bool present = true) {
        return QVariantMap{{QStringLiteral("Type"), type},
                           {QStringLiteral("State"), state},
                           {QStringLiteral("Percentage"), percentage},
                           {QStringLiteral("IsPresent"), present}};
    };
    const QVariantMap onBattery{{QStringLiteral("OnBattery"), true}};
    const QVariantMap onPower{{QStringLiteral("OnBattery"), false}};
    const QVariantMap saver{{QStringLiteral("ActiveProfile"), QStringLiteral("power-saver")}};
    const QVariantMap balanced{{QStringLiteral("ActiveProfile"), QStringLiteral("balanced")}};
    struct Case {
        const char* what;
        QVariantMap manager, device, profiles;
        PowerState expected;
    };
    const Case cases[] = {
        {"no services", {}, {}, {}, {}},
        {"a desktop: no battery",
         onPower,
         battery(0, 0, 0, false),
         balanced,
         {PowerState::Source::powerAdapter, std::nullopt, false, false}},
        {"discharging",
         onBattery,
         battery(2, 2, 57.5),
         balanced,
         {PowerState::Source::battery, 57.5, false, false}},
        {"charging, power saver",
         onPower,
         battery(2, 1, 80),
         saver,
         {PowerState::Source::powerAdapter, 80.0, true, true}},
        {"full is not charging",
         onPower,
         battery(2, 4, 100),
         {},
         {PowerState::Source::powerAdapter, 100.0, false, false}},
        {"a UPS is no battery",
         onPower,
         battery(3, 1, 30),
         {},
         {PowerState::Source::powerAdapter, std::nullopt, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UPowerPowerSource::stateFrom(c.manager, c.device, c.profiles), c.expected) << c.what;
    }
}

} // namespace
} // namespace mivo
