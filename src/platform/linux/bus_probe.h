#pragma once

#include <QByteArray>
#include <QList>
#include <chrono>
#include <optional>

namespace mivo {

/// One socket a D-Bus address names: a path, or a name in the abstract namespace.
struct BusSocketAddress {
    QByteArray path;
    bool abstract = false;
};

/// The Unix sockets of a D-Bus address ("unix:path=/run/user/1000/bus;unix:abstract=/tmp/x,guid=…"),
/// in order, with %-escapes undone. Nothing when some alternative uses another transport
/// (tcp, autolaunch, …): such an address cannot be checked here.
std::optional<QList<BusSocketAddress>> busSocketAddresses(const QByteArray& address);

/// Whether a bus answers at `address`: the first socket that takes a connection replies to the
/// opening of the handshake within `timeout` (negative: no limit). Blocking; never on the main
/// thread. Nothing when the address cannot be checked here (see `busSocketAddresses`).
std::optional<bool> busAnswers(const QByteArray& address, std::chrono::milliseconds timeout);

} // namespace mivo
