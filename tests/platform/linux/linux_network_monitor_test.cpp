#include "platform/linux/linux_network_monitor.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(LinuxNetworkMonitor, KernelInterfacesCountWithoutLoopback) {
    struct Case {
        QList<InterfaceAddresses> interfaces;
        NetworkState expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{{QStringLiteral("lo"), 2, false}}, {}},
        {{{QStringLiteral("lo"), 2, false}, {QStringLiteral("eth0"), 0, false}}, {}},
        {{{QStringLiteral("eth0"), 1, false}}, {true, std::nullopt, false}},
        {{{QStringLiteral("eth0"), 1, false}, {QStringLiteral("wg0"), 1, true}}, {true, std::nullopt, true}},
        {{{QStringLiteral("wg0"), 0, true}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinuxNetworkMonitor::stateFromInterfaces(c.interfaces), c.expected) << c.interfaces.size();
    }
}

} // namespace
} // namespace mivo
