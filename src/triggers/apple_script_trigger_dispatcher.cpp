#include "triggers/apple_script_trigger_dispatcher.h"

#include "triggers/apple_script_trigger_provider.h"

namespace mivo {

void holdTrigger(std::deque<AppleScriptTriggerInvocation>& list, AppleScriptTriggerInvocation invocation) {
    list.push_back(std::move(invocation));
    while (list.size() > AppleScriptTriggerDispatcher::maxPendingTriggers) {
        list.pop_front();
    }
}

void AppleScriptTriggerDispatcher::registerProvider(
    const std::shared_ptr<AppleScriptTriggerProvider>& provider) {
    if (!provider || provider->isShutDown()) {
        return;
    }
    m_providers.insert(provider->componentKey(), provider);
    std::deque<AppleScriptTriggerInvocation> taken;
    std::deque<AppleScriptTriggerInvocation> kept;
    for (auto& invocation : m_pendingTriggers) {
        (invocation.componentKey == provider->componentKey() ? taken : kept).push_back(std::move(invocation));
    }
    m_pendingTriggers = std::move(kept);
    for (auto& invocation : taken) {
        provider->receive(std::move(invocation));
    }
}

void AppleScriptTriggerDispatcher::unregisterProvider(const AppleScriptTriggerProvider& provider) {
    const auto found = m_providers.constFind(provider.componentKey());
    if (found == m_providers.cend()) {
        return;
    }
    const auto registered = found->lock();
    // An expired entry is no provider either: it goes too.
    if (!registered || registered.get() == &provider) {
        m_providers.erase(found);
    }
}

void AppleScriptTriggerDispatcher::dispatch(AppleScriptTriggerInvocation invocation) {
    const auto found = m_providers.constFind(invocation.componentKey);
    if (found != m_providers.cend()) {
        if (const auto provider = found->lock()) {
            provider->receive(std::move(invocation));
            return;
        }
    }
    holdTrigger(m_pendingTriggers, std::move(invocation));
}

} // namespace mivo
