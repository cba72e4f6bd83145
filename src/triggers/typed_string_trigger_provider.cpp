#include "triggers/typed_string_trigger_provider.h"

#include "engine/triggers/rule_trigger_event_stream.h"
#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/clock.h"

#include <vector>

namespace mivo {

using Support = TypedStringTriggerSupport;

TypedStringTriggerProvider::TypedStringTriggerProvider(KeyboardMonitor* keyboard, InputInjector* input,
                                                       FocusedWindowMonitor& focus,
                                                       std::function<bool()> isEditingOwnTextView,
                                                       const Clock& clock)
    : TriggerProviderSkeleton(key(), clock)
    , m_monitor(std::make_shared<TypedStringKeyboardMonitor>(keyboard, input, focus,
                                                             std::move(isEditingOwnTextView))) {}

TypedStringTriggerProvider::~TypedStringTriggerProvider() {
    // Nothing may reach this provider once it is gone, whenever the observation ends.
    m_monitor->stop();
}

const RuleComponentKey& TypedStringTriggerProvider::key() { return Support::componentKey(); }

QCoro::Task<void> TypedStringTriggerProvider::update(RuleTriggerSubscriptionKeySet subscriptions) {
    // A key that does not decode costs only its own rule: the others are served.
    Support::Subscriptions decoded;
    RuleTriggerSubscriptionKeySet invalid;
    for (const RuleTriggerSubscriptionKey& subscriptionKey : std::as_const(subscriptions)) {
        if (std::optional<Support::Subscription> subscription =
                Support::decodeSubscription(subscriptionKey.signature)) {
            decoded.emplace(subscriptionKey, std::move(*subscription));
        } else {
            invalid.insert(subscriptionKey);
        }
    }
    subscriptions.subtract(invalid);
    m_subscriptions = decoded;
    // A running monitor takes the new targets at once.
    m_monitor->updateSubscriptions(std::move(decoded));
    try {
        auto updating = TriggerProviderSkeleton::update(std::move(subscriptions));
        co_await updating;
    } catch (...) {
        m_subscriptions.clear();
        m_monitor->stop();
        throw;
    }
    if (!invalid.isEmpty()) {
        // Read the same way however often it is asked.
        throw RuleTriggerReconcileFailure(
            key(), QStringLiteral("typed_string_subscription_invalid"),
            QStringLiteral("The typed string trigger configuration is invalid."))
            .concerning(std::move(invalid))
            .answeredBySystem();
    }
}

QCoro::Task<TriggerObservation> TypedStringTriggerProvider::startObserving() {
    const std::shared_ptr<TypedStringKeyboardMonitor> monitor = m_monitor;
    TypedStringKeyboardMonitor::Callback callback = [this](const Support::InputEvent& event) {
        emitInputEvent(event);
    };
    Support::Subscriptions subscriptions = m_subscriptions;
    auto starting = monitor->start(std::move(subscriptions), std::move(callback));
    if (!co_await starting) {
        throw RuleTriggerReconcileFailure(
            key(), QStringLiteral("typed_string_monitor_start_failed"),
            QStringLiteral("The typed string keyboard monitor could not be started."));
    }
    co_return TriggerObservation([monitor] { monitor->stop(); });
}

void TypedStringTriggerProvider::emitInputEvent(const Support::InputEvent& event) {
    const auto* trigger = std::get_if<Support::Trigger>(&event);
    if (trigger == nullptr) {
        return;
    }
    // All built before any is yielded: a reader resumes inline and may change the key set.
    std::vector<RuleTriggerEvent> events;
    for (const Support::Match& match : trigger->matches) {
        if (activeSubscriptions().contains(match.subscriptionKey)) {
            events.push_back(
                RuleTriggerEvent::make(key(), match.subscriptionKey, clock().now(),
                                       Support::payload(match.targetString, trigger->recentTypedText)));
        }
    }
    const auto stream = eventStream();
    for (RuleTriggerEvent& built : events) {
        stream->yield(std::move(built));
    }
}

} // namespace mivo
