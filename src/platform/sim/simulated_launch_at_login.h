#pragma once

#include "platform/async_event.h"
#include "platform/launch_at_login.h"
#include "platform/rule_coded_error.h"

#include <optional>

namespace mivo {

/// A login-item registration a test controls: the status it reports, the status a
/// registration or unregistration leads to, a refusal, and an unregistration held open until
/// the test releases it.
class SimulatedLaunchAtLogin final : public LaunchAtLogin {
public:
    Status status() const override { return m_status; }
    void setStatus(Status status) { m_status = status; }

    /// What the next registration ends in; none keeps `enabled`.
    void setStatusAfterRegistering(std::optional<Status> status) { m_afterRegistering = status; }
    /// Makes the next registrations and unregistrations fail with this sentence (none: succeed).
    void setFailure(std::optional<QString> message) { m_failure = std::move(message); }
    /// Unregistrations wait until `releaseUnregistration` while held.
    void holdUnregistration() { m_release = AsyncEvent(); }
    void releaseUnregistration() { m_release.set(); }

    int registrationCount() const { return m_registrations; }
    int unregistrationCount() const { return m_unregistrations; }

    QCoro::Task<void> registerItem() override {
        ++m_registrations;
        if (m_failure) {
            throw RuleCodedError(QStringLiteral("launch_at_login_failed"), *m_failure);
        }
        m_status = m_afterRegistering.value_or(Status::enabled);
        co_return;
    }

    QCoro::Task<void> unregisterItem() override {
        ++m_unregistrations;
        const AsyncEvent release = m_release;
        co_await release.wait();
        if (m_failure) {
            throw RuleCodedError(QStringLiteral("launch_at_login_failed"), *m_failure);
        }
        m_status = Status::notRegistered;
    }

private:
    Status m_status = Status::notRegistered;
    std::optional<Status> m_afterRegistering;
    std::optional<QString> m_failure;
    AsyncEvent m_release = released();
    int m_registrations = 0;
    int m_unregistrations = 0;

    static AsyncEvent released() {
        AsyncEvent event;
        event.set();
        return event;
    }
};

} // namespace mivo
