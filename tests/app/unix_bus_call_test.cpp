#include "app/launcher/unix_bus_call.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

namespace mivo::unix_bus {
namespace {

TEST(UnixBusCall, ReadsTheUnixSocketsOfABusAddressAndLeavesEveryOtherToTheLibrary) {
    using Sockets = std::vector<std::pair<std::string, bool>>;
    const struct {
        const char* address;
        std::optional<Sockets> sockets;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", Sockets{{"/run/user/1000/bus", false}}},
        {"unix:abstract=/tmp/dbus-Ab1,guid=0123abcd", Sockets{{"/tmp/dbus-Ab1", true}}},
        {"unix:path=/tmp/a%20b%2c%3bc", Sockets{{"/tmp/a b,;c", false}}},
        {"unix:path=/a;unix:abstract=b;", Sockets{{"/a", false}, {"b", true}}},
        // Another transport anywhere in the list, a server's keys, or a malformed entry.
        {"tcp:host=localhost,port=4000", std::nullopt},
        {"unix:path=/a;tcp:host=localhost,port=4000", std::nullopt},
        {"unix:tmpdir=/tmp", std::nullopt},
        {"unix:runtime=yes", std::nullopt},
        {"unix:path=/a,abstract=b", std::nullopt},
        {"unix:path=", std::nullopt},
        {"unix:path=/a%2", std::nullopt},
        {"unix:path=/a b", std::nullopt},
        {"unix:guid=0123", std::nullopt},
        {"unixpath=/a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::vector<SocketAddress>> read = socketAddresses(c.address);
        ASSERT_EQ(read.has_value(), c.sockets.has_value()) << c.address;
        if (!read) {
            continue;
        }
        Sockets got;
        for (const SocketAddress& socket : *read) {
            got.emplace_back(socket.name, socket.abstract);
        }
        EXPECT_EQ(got, *c.sockets) << c.address;
    }
}

TEST(UnixBusCall, WritesMethodCallsTheDBusLibraryReadsBack) {
    const MethodCall calls[] = {
        {"app.mivo.Mivo", "/app/mivo/Mivo", "app.mivo.Mivo", "Trigger", {"shell", "", "{\"ü\": 1}"}, false},
        {"app.mivo.Mivo",
         "/app/mivo/Mivo",
         "app.mivo.Mivo",
         "Trigger",
         {"python", "x", std::string(70000, 'p')},
         false},
        {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", {}, true},
    };
    unsigned int serial = 1;
    for (const MethodCall& call : calls) {
        const std::string bytes = methodCallMessage(call, serial);
        DBusError error;
        dbus_error_init(&error);
        ASSERT_EQ(dbus_message_demarshal_bytes_needed(bytes.data(), int(bytes.size())), int(bytes.size()))
            << call.member;
        DBusMessage* message = dbus_message_demarshal(bytes.data(), int(bytes.size()), &error);
        ASSERT_NE(message, nullptr) << call.member << ": " << (error.message != nullptr ? error.message : "");
        EXPECT_EQ(dbus_message_get_type(message), DBUS_MESSAGE_TYPE_METHOD_CALL);
        EXPECT_EQ(dbus_message_get_serial(message), serial);
        EXPECT_STREQ(dbus_message_get_destination(message), call.destination.c_str());
        EXPECT_STREQ(dbus_message_get_path(message), call.path.c_str());
        EXPECT_STREQ(dbus_message_get_interface(message), call.interface.c_str());
        EXPECT_STREQ(dbus_message_get_member(message), call.member.c_str());
        EXPECT_EQ(dbus_message_get_auto_start(message) != FALSE, call.autoStart);
        EXPECT_EQ(dbus_message_get_signature(message), std::string(call.arguments.size(), 's'));
        std::vector<std::string> arguments;
        DBusMessageIter iterator;
        if (dbus_message_iter_init(message, &iterator)) {
            do {
                const char* value = nullptr;
                dbus_message_iter_get_basic(&iterator, &value);
                arguments.emplace_back(value);
            } while (dbus_message_iter_next(&iterator));
        }
        EXPECT_EQ(arguments, call.arguments) << call.member;
        dbus_message_unref(message);
        ++serial;
    }
}

} // namespace
} // namespace mivo::unix_bus
