#include "platform/linux/bus_property_mirror.h"
#include "platform/private_system_bus.h"
#include "support/task_helpers.h"

#include <QDBusMessage>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace mivo {
namespace {

// A handler that starts taking a service's signals once its first call is answered may see
// them before the owner lookup is in: the answer itself names the owner, and a late lookup
// answer does not undo it.
TEST(BusNameOwnerSystem, AnAnswerFromTheServiceNamesItsOwnerBeforeTheLookupReturns) {
    test::PrivateSystemBus system;
    ASSERT_TRUE(system.isConnected());
    ASSERT_TRUE(system.startTemplate(QStringLiteral("bluez5"), QStringLiteral("org.bluez")));

    BusNameOwner owner(system.bus(), QStringLiteral("org.bluez"));
    int changes = 0;
    QObject::connect(&owner, &BusNameOwner::ownerChanged, [&] { ++changes; });
    const QDBusMessage reply = system.bus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects")));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(owner.owner().isEmpty()) << "the lookup is answered only once the loop runs";

    owner.answeredBy(reply);
    EXPECT_EQ(owner.owner(), reply.service());
    EXPECT_TRUE(owner.sent(reply));
    EXPECT_EQ(changes, 1);

    owner.answeredBy(QDBusMessage::createError(QStringLiteral("org.example.Error"), QStringLiteral("no")));
    test::detail::spinUntil([] { return false; }, 300ms); // the lookup's answer arrives
    EXPECT_EQ(owner.owner(), reply.service());
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace mivo
