#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// One method call on a D-Bus message bus reached through a unix socket, spoken directly on the
// socket: the `mivo` command's trigger verb needs nothing more, and loading libdbus with the
// libraries it pulls in costs more than the whole call.
namespace mivo::unix_bus {

/// One unix socket a bus address names: a path, or a name in the abstract namespace.
struct SocketAddress {
    std::string name;
    bool abstract = false;
};

/// The sockets of a D-Bus address list ("unix:path=/run/user/1000/bus;unix:abstract=…"), in
/// order; none when the list is malformed or holds an entry of another transport (tcp, a
/// launcher), which this client does not speak.
std::optional<std::vector<SocketAddress>> socketAddresses(const std::string& addresses);

/// A method call whose arguments are all strings.
struct MethodCall {
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    std::vector<std::string> arguments; // valid UTF-8 without NUL
    bool autoStart = true;
};

/// How a call ended.
struct CallResult {
    enum class End {
        /// The receiver answered with a method return.
        replied,
        /// The receiver (or the bus for it) answered with an error: `errorName`, `errorMessage`.
        error,
        /// The call was sent and no answer came before the deadline or the bus went away.
        noAnswer,
        /// No bus took the connection, the handshake or the greeting (Hello) failed or took too
        /// long: the call was not sent.
        notConnected,
        /// The bus asks for an authentication other than EXTERNAL: a full client must try.
        authenticationRefused,
    };
    End end = End::notConnected;
    std::string errorName;
    std::string errorMessage;
    /// A method return's leading string arguments (at most four).
    std::vector<std::string> replyTexts;
};

/// Connects to the first of `sockets` that takes the connection, authenticates as this
/// process's user, greets the bus and makes `call`, everything within `deadline`.
CallResult call(const std::vector<SocketAddress>& sockets, const MethodCall& call,
                std::chrono::steady_clock::time_point deadline);

/// The bytes of a method call message in little-endian order (exposed for tests).
std::string methodCallMessage(const MethodCall& call, unsigned int serial);

} // namespace mivo::unix_bus
