#include "triggers/apple_script_trigger_provider.h"

#include "platform/clock.h"

namespace mivo {

std::shared_ptr<AppleScriptTriggerProvider>
AppleScriptTriggerProvider::make(RuleComponentKey componentKey,
                                 std::shared_ptr<AppleScriptTriggerDispatcher> dispatcher,
                                 const Clock& clock) {
    auto provider = std::make_shared<AppleScriptTriggerProvider>(std::move(componentKey), dispatcher, clock);
    dispatcher->registerProvider(provider);
    return provider;
}

AppleScriptTriggerProvider::AppleScriptTriggerProvider(
    RuleComponentKey componentKey, std::shared_ptr<AppleScriptTriggerDispatcher> dispatcher,
    const Clock& clock)
    : TriggerProviderSkeleton(std::move(componentKey), clock)
    , m_dispatcher(std::move(dispatcher)) {}

QCoro::Task<void> AppleScriptTriggerProvider::update(RuleTriggerSubscriptionKeySet subscriptions) {
    auto updating = TriggerProviderSkeleton::update(std::move(subscriptions));
    co_await updating;
    if (m_hasReceivedSubscriptions || isShutDown()) {
        co_return;
    }
    m_hasReceivedSubscriptions = true;
    const auto held = std::exchange(m_pendingTriggers, {});
    for (const auto& invocation : held) {
        deliver(invocation);
    }
}

QCoro::Task<void> AppleScriptTriggerProvider::shutdown() {
    m_pendingTriggers.clear();
    m_dispatcher->unregisterProvider(*this);
    auto ending = TriggerProviderSkeleton::shutdown();
    co_await ending;
}

void AppleScriptTriggerProvider::receive(AppleScriptTriggerInvocation invocation) {
    if (isShutDown()) {
        return;
    }
    if (m_hasReceivedSubscriptions) {
        deliver(invocation);
        return;
    }
    holdTrigger(m_pendingTriggers, std::move(invocation));
}

void AppleScriptTriggerProvider::deliver(const AppleScriptTriggerInvocation& invocation) {
    if (activeSubscriptions().isEmpty()) {
        return;
    }
    const QString prefix = componentKey().rawValue() + u'.';
    // The script's entries first, qualified, then the two fixed entries over them: a script key
    // that qualifies to "parameter" or "payload" loses to the command's own.
    RuleComponentValue::Dictionary payload = qualifyPayloadKeys(invocation.payload, componentKey());
    payload.insert_or_assign(prefix + QStringLiteral("parameter"),
                             RuleComponentValue::string(invocation.parameter));
    payload.insert_or_assign(prefix + QStringLiteral("payload"),
                             RuleComponentValue::dictionary(invocation.payload));
    RuleLoggerDetails details;
    if (invocation.callerProcessID) {
        details.insert_or_assign(
            QStringLiteral("caller"),
            RuleLoggerLoggedValue::object({{QStringLiteral("processID"),
                                            RuleLoggerLoggedValue::integer(*invocation.callerProcessID)}}));
    }
    // One moment for every event of the invocation.
    emitOccurrence(payload, details, {}, clock().now());
}

} // namespace mivo
