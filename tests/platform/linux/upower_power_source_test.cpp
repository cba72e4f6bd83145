#include "platform/linux/upower_power_source.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

QVariantMap device(uint type, uint state, double energy, double full, bool powerSupply = true,
                   std::optional<bool> present = std::nullopt) {
    QVariantMap properties{{QStringLiteral("Type"), type},
                           {QStringLiteral("State"), state},
                           {QStringLiteral("Energy"), energy},
                           {QStringLiteral("EnergyFull"), full},
                           {QStringLiteral("PowerSupply"), powerSupply}};
    if (present) {
        properties.insert(QStringLiteral("IsPresent"), *present);
    }
    return properties;
}

TEST(UPowerPowerSource, StateFromTheServicesProperties) {
    const QVariantMap onBattery{{QStringLiteral("OnBattery"), true}};
    const QVariantMap onPower{{QStringLiteral("OnBattery"), false}};
    const QVariantMap saver{{QStringLiteral("ActiveProfile"), QStringLiteral("power-saver")}};
    const QVariantMap balanced{{QStringLiteral("ActiveProfile"), QStringLiteral("balanced")}};
    const QVariantMap lineAdapter{{QStringLiteral("Type"), 1u}, {QStringLiteral("PowerSupply"), true}};
    struct Case {
        const char* what;
        QVariantMap manager;
        QList<QVariantMap> devices;
        QVariantMap profiles;
        PowerState expected;
    };
    const Case cases[] = {
        {"no services", {}, {}, {}, {}},
        {"a desktop: no battery",
         onPower,
         {lineAdapter},
         balanced,
         {PowerState::Source::powerAdapter, std::nullopt, false, false, false}},
        {"discharging: energy over full energy",
         onBattery,
         {lineAdapter, device(2, 2, 57, 100)},
         balanced,
         {PowerState::Source::battery, 57.0, false, false, false}},
        {"charging, power saver",
         onPower,
         {device(2, 1, 1, 8)},
         saver,
         {PowerState::Source::powerAdapter, 12.5, true, true, false}},
        {"fully charged",
         onPower,
         {device(2, 4, 50, 50)},
         {},
         {PowerState::Source::powerAdapter, 100.0, false, false, true}},
        {"no full energy: no level",
         onBattery,
         {device(2, 2, 10, 0)},
         {},
         {PowerState::Source::battery, std::nullopt, false, false, false}},
        {"a mouse's battery and an absent one are skipped",
         onBattery,
         {device(2, 1, 5, 10, false), device(2, 1, 6, 10, true, false), device(2, 2, 30, 100, true, true)},
         {},
         {PowerState::Source::battery, 30.0, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UPowerPowerSource::stateFrom(c.manager, c.devices, c.profiles), c.expected) << c.what;
    }
}

} // namespace
} // namespace mivo
