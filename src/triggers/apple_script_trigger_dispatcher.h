#pragma once

#include "model/document/rule_component_key.h"
#include "model/document/rule_component_value.h"

#include <QHash>
#include <QObject>
#include <deque>
#include <memory>
#include <optional>

namespace mivo {

class AppleScriptTriggerProvider;

/// One script command on its way to the provider of its trigger.
struct AppleScriptTriggerInvocation {
    /// One of the three script trigger keys.
    RuleComponentKey componentKey;
    /// The caller's parameter as text; empty when it gave none.
    QString parameter;
    /// The caller's payload, converted; empty when absent or not a record.
    RuleComponentValue::Dictionary payload;
    /// The calling process, when known; logged with the trigger.
    std::optional<qint64> callerProcessID;

    friend bool operator==(const AppleScriptTriggerInvocation&,
                           const AppleScriptTriggerInvocation&) = default;
};

/// Routes script commands to the provider of their trigger key. One object, made by the
/// composition and handed to the three script providers and to the script-command listener.
/// An invocation for a key without a registered provider is held (the newest 64 in all) until
/// one registers. Main thread only.
class AppleScriptTriggerDispatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t maxPendingTriggers = 64;

    using QObject::QObject;

    /// Makes `provider` the target of its key (unless it is shut down) and hands it what was
    /// held for that key, in order.
    void registerProvider(const std::shared_ptr<AppleScriptTriggerProvider>& provider);
    /// Removes the entry of the provider's key, but only when it is this very provider.
    void unregisterProvider(const AppleScriptTriggerProvider& provider);
    /// Hands the invocation to its provider, or holds it.
    void dispatch(AppleScriptTriggerInvocation invocation);

    /// Invocations held for keys without a provider, oldest first.
    const std::deque<AppleScriptTriggerInvocation>& pendingTriggers() const { return m_pendingTriggers; }

private:
    QHash<RuleComponentKey, std::weak_ptr<AppleScriptTriggerProvider>> m_providers;
    std::deque<AppleScriptTriggerInvocation> m_pendingTriggers;
};

/// Appends to a holding list, keeping only its newest `maxPendingTriggers` entries.
void holdTrigger(std::deque<AppleScriptTriggerInvocation>& list, AppleScriptTriggerInvocation invocation);

} // namespace mivo
