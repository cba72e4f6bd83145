#pragma once

#include "triggers/apple_script_trigger_dispatcher.h"
#include "triggers/trigger_provider_skeleton.h"

#include <deque>
#include <memory>

namespace mivo {

/// The provider of one script trigger (TriggerKeys::scriptAppleScript, TriggerKeys::scriptPython or
/// TriggerKeys::scriptShell): turns each invocation the dispatcher routes to it into one event per
/// active key, with "parameter", "payload" (the payload as one dictionary) and the payload's
/// own entries (never replacing those two). Invocations that come before the first `update`
/// are held (the newest 64) and delivered against the first set, which discards them when it
/// is empty; later ones are delivered at once, or dropped while no rule listens.
class AppleScriptTriggerProvider final : public TriggerProviderSkeleton {
public:
    /// Makes the provider and registers it with `dispatcher`, which it keeps.
    static std::shared_ptr<AppleScriptTriggerProvider>
    make(RuleComponentKey componentKey, std::shared_ptr<AppleScriptTriggerDispatcher> dispatcher,
         const Clock& clock);

    AppleScriptTriggerProvider(RuleComponentKey componentKey,
                               std::shared_ptr<AppleScriptTriggerDispatcher> dispatcher, const Clock& clock);

    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    /// Drops what it holds, leaves the dispatcher (later commands are held there) and
    /// finishes the stream.
    QCoro::Task<void> shutdown() override;

    /// An invocation from the dispatcher.
    void receive(AppleScriptTriggerInvocation invocation);

    bool hasReceivedSubscriptions() const { return m_hasReceivedSubscriptions; }
    const std::deque<AppleScriptTriggerInvocation>& pendingTriggers() const { return m_pendingTriggers; }

private:
    void deliver(const AppleScriptTriggerInvocation& invocation);

    std::shared_ptr<AppleScriptTriggerDispatcher> m_dispatcher;
    bool m_hasReceivedSubscriptions = false;
    std::deque<AppleScriptTriggerInvocation> m_pendingTriggers;
};

} // namespace mivo
