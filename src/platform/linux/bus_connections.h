#pragma once

#include "platform/clock.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mivo {

/// The session and system buses, connected off the main thread.
///
/// QtDBus connects with a handshake that waits for the bus's answer, with no end when a bus
/// takes the connection and stays silent; it also connects one bus at a time, so one silent
/// bus would hold every later connection, the main thread's too. So each bus is first checked
/// on a thread of its own (`startBusChecks`), and only a bus that answered is connected. Past
/// `bound` a bus counts as unavailable (one log line); it still comes up if it answers later.
/// Backends start without their bus and are handed it through `whenConnected`.
///
/// Main thread only. The connections are Qt's default ones, so Qt's own users of the session
/// bus (the tray, accessibility) share them, unless `keepQtFromUnansweredSessionBus` had to
/// keep Qt away from it.
class BusConnections final : public QObject {
    Q_OBJECT
public:
    enum class Bus { Session, System };
    enum class State { Connecting, Connected, Unavailable };

    explicit BusConnections(Clock& clock, std::chrono::milliseconds bound = std::chrono::seconds(5),
                            QObject* parent = nullptr);
    ~BusConnections() override;

    State state(Bus bus) const;
    /// The connected bus; nothing while it is connecting or unavailable.
    std::optional<QDBusConnection> connection(Bus bus) const;

    /// When a backend is handed its bus: `atOnce`, or, for a backend that only follows the
    /// desktop (its signal subscriptions hold the main thread: QtDBus waits for its own thread to
    /// send each match), `deferrable`, which waits while `holdDeferrable` holds.
    enum class HandOver { atOnce, deferrable };

    /// Calls `ready` with the bus once it is connected: at once when it is, later when it comes
    /// up, never when it does not. Dropped with `context`.
    void whenConnected(Bus bus, QObject* context, std::function<void(QDBusConnection)> ready,
                       HandOver handOver = HandOver::atOnce);

    /// From now on deferrable hand-overs wait until `releaseDeferrable`, also those that came
    /// before and still wait for their bus.
    void holdDeferrable();
    /// Ends the hold: the waiting hand-overs go on one per turn of the event loop, so that an
    /// event coming meanwhile (a hotkey's press) waits for one backend's set-up at most.
    void releaseDeferrable();

    /// Call before the first window shows. Qt's accessibility then asks Qt's default session
    /// bus synchronously on the main thread; while the session bus has not answered, that
    /// default is pointed at no bus, and this object connects a private one when it answers.
    static void keepQtFromUnansweredSessionBus();

private:
    struct Slot {
        State state = State::Connecting;
        std::optional<QDBusConnection> connection;
        QList<std::pair<QPointer<QObject>, std::function<void(QDBusConnection)>>> waiting;
        /// Deferrable hand-overs that came before the bus and before any hold.
        QList<std::pair<QPointer<QObject>, std::function<void(QDBusConnection)>>> waitingDeferrable;
        ClockTimer bound;
    };

    struct Deferred {
        Bus bus;
        QPointer<QObject> context;
        std::function<void(QDBusConnection)> ready;
    };

    Slot& slot(Bus bus);
    const Slot& slot(Bus bus) const;
    /// `failure`: why the bus could not be connected; nothing when `connection` is it.
    void finish(Bus bus, std::optional<QDBusConnection> connection, const std::optional<QString>& failure);
    /// Hands the first held-back backend over, and the next one on a later turn.
    void handOverNextDeferred();

    friend struct BusChecks;
    Clock& m_clock;
    Slot m_session;
    Slot m_system;
    bool m_holdingDeferrable = false;
    QList<Deferred> m_deferred;
};

} // namespace mivo
