#pragma once

#include "engine/triggers/rule_trigger_provider.h"

namespace mivo {

class ApplicationLaunchContext;
class Clock;

/// TriggerKeys::systemLogin: fires once per process, when the session's autostart started the
/// application and login rules are armed by the first arming after start-up, one event per
/// subscription with the user's login name under "username". A start by hand, or a login rule
/// armed later, never fires. Observes nothing. Main thread only.
class LoginTriggerProvider final : public RuleInitialLoadAwareTriggerProvider {
public:
    enum class DeliveryState { awaitingInitialRules, finished };

    LoginTriggerProvider(const ApplicationLaunchContext& launchContext, const Clock& clock);

    static const RuleComponentKey& key();

    const RuleComponentKey& componentKey() const override { return key(); }
    std::shared_ptr<RuleTriggerEventStream> eventStream() const override { return m_stream; }
    /// Delivers when the launch was a login-item one and `subscriptions` is not empty; a start
    /// whose reason is not yet known keeps waiting. Never throws.
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    QCoro::Task<void> shutdown() override;
    /// Closes the window: nothing is delivered afterwards.
    QCoro::Task<void> initialRulesDidLoad() override;

    DeliveryState deliveryState() const { return m_deliveryState; }
    qint64 deliveredEventCount() const { return m_deliveredEventCount; }

private:
    const ApplicationLaunchContext& m_launchContext;
    const Clock& m_clock;
    DeliveryState m_deliveryState = DeliveryState::awaitingInitialRules;
    qint64 m_deliveredEventCount = 0;
    std::shared_ptr<RuleTriggerEventStream> m_stream = std::make_shared<RuleTriggerEventStream>();
};

} // namespace mivo
