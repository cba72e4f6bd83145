#pragma once

#include "platform/notification_center.h"
#include "platform/rule_coded_error.h"

#include <QList>
#include <optional>

namespace mivo {

/// Records every posted request; tests turn the service off or make it refuse requests.
class SimulatedNotificationCenter final : public NotificationCenter {
public:
    QCoro::Task<bool> isAvailable() override { co_return m_available; }
    QCoro::Task<void> post(NotificationRequest request, CancellationToken token = {}) override {
        token.throwIfCancelled();
        if (m_failure) {
            throw *m_failure;
        }
        m_posted.append(std::move(request));
        co_return;
    }

    Unavailability unavailability() const override { return m_unavailability; }

    void setAvailable(bool available, Unavailability why = Unavailability::notAllowed) {
        m_available = available;
        m_unavailability = why;
    }
    /// Every later post throws `failure`; none lets them through again.
    void failWith(std::optional<RuleCodedError> failure) { m_failure = std::move(failure); }
    const QList<NotificationRequest>& posted() const { return m_posted; }

private:
    bool m_available = true;
    Unavailability m_unavailability = Unavailability::notAllowed;
    std::optional<RuleCodedError> m_failure;
    QList<NotificationRequest> m_posted;
};

} // namespace mivo
