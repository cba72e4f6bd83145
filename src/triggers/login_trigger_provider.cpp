#include "triggers/login_trigger_provider.h"

#include "model/catalog/trigger_keys.h"
#include "platform/clock.h"
#include "platform/session_events.h"
#include "shared/application_launch_context.h"

#include <vector>

namespace mivo {

LoginTriggerProvider::LoginTriggerProvider(const ApplicationLaunchContext& launchContext, const Clock& clock)
    : m_launchContext(launchContext)
    , m_clock(clock) {}

const RuleComponentKey& LoginTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::systemLogin);
    return key;
}

QCoro::Task<void> LoginTriggerProvider::update(RuleTriggerSubscriptionKeySet subscriptions) {
    if (m_deliveryState == DeliveryState::finished) {
        co_return;
    }
    switch (m_launchContext.launchReason()) {
    case ApplicationLaunchReason::undetermined:
        co_return;
    case ApplicationLaunchReason::regular:
        m_deliveryState = DeliveryState::finished;
        co_return;
    case ApplicationLaunchReason::loginItem:
        break;
    }
    if (subscriptions.isEmpty()) {
        co_return;
    }
    // Finished before anything is yielded: a reader resumes inline and may call back in.
    m_deliveryState = DeliveryState::finished;
    const RuleComponentValue::Dictionary payload{
        {QStringLiteral("username"), RuleComponentValue::string(currentUserLoginName())}};
    std::vector<RuleTriggerEvent> events;
    for (const RuleTriggerSubscriptionKey& subscription : sortedKeys(subscriptions)) {
        ++m_deliveredEventCount;
        events.push_back(RuleTriggerEvent::make(key(), subscription, m_clock.now(), payload));
    }
    const auto stream = m_stream;
    for (RuleTriggerEvent& event : events) {
        stream->yield(std::move(event));
    }
}

QCoro::Task<void> LoginTriggerProvider::shutdown() {
    m_deliveryState = DeliveryState::finished;
    m_stream->finish();
    co_return;
}

QCoro::Task<void> LoginTriggerProvider::initialRulesDidLoad() {
    m_deliveryState = DeliveryState::finished;
    co_return;
}

} // namespace mivo
