#pragma once

#include "platform/notification_center.h"

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <optional>

namespace mivo {

class Clock;

/// Notifications through org.freedesktop.Notifications on the session bus: "Mivo" as the
/// application, a new notification each time (replaces id 0), no actions, the server's own
/// expiry, and the sound hints. Bodies are escaped when the server reads markup in them, so a
/// body always shows as the text it is. Available while a daemon owns the name or the bus can
/// start one (its calls allow that start). Starts without a bus; `attachSessionBus` hands it one.
///
/// Main thread.
class FreedesktopNotificationCenter final : public QObject, public NotificationCenter {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kCallTimeout{25};

    /// The clock must outlive the centre.
    explicit FreedesktopNotificationCenter(Clock& clock, QObject* parent = nullptr);

    void attachSessionBus(QDBusConnection bus);

    /// Asks the bus each time; announces what it found through `availabilityFound`.
    QCoro::Task<bool> isAvailable() override;
    /// A service is all that notifications need here.
    Unavailability unavailability() const override { return Unavailability::noService; }
    QCoro::Task<void> post(NotificationRequest request, CancellationToken token = {}) override;

signals:
    /// What an `isAvailable` found on the bus: a service runs or can be started, or none.
    void availabilityFound(bool available);

private:
    Clock& m_clock;
    std::optional<QDBusConnection> m_bus;
};

} // namespace mivo
