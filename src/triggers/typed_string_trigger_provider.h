#pragma once

#include "triggers/trigger_provider_skeleton.h"
#include "triggers/typed_string_keyboard_monitor.h"

#include <memory>

namespace mivo {

/// TriggerKeys::inputTextTyped: a rule starts when the user finishes typing its target text
/// anywhere on the desktop. Each key's signature is decoded into its target; the targets go to
/// the typed-string keyboard monitor, which watches the keyboard while any rule listens. Each
/// completed target yields one event for its own key, with "typedString" (the recently typed
/// text, target included) and "matchedString" (the target).
///
/// A key that does not decode fails its own rule alone ("typed_string_subscription_invalid"
/// naming it): the other keys are served. Main thread.
class TypedStringTriggerProvider final : public TriggerProviderSkeleton {
public:
    /// The services must outlive the provider; see TypedStringKeyboardMonitor.
    TypedStringTriggerProvider(KeyboardMonitor* keyboard, InputInjector* input, FocusedWindowMonitor& focus,
                               std::function<bool()> isEditingOwnTextView, const Clock& clock);
    ~TypedStringTriggerProvider() override;

    static const RuleComponentKey& key();

    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;

    /// Yields the events of a `Trigger`; every other input event yields nothing.
    void emitInputEvent(const TypedStringTriggerSupport::InputEvent& event);

    const TypedStringTriggerSupport::Subscriptions& subscriptionsByKey() const { return m_subscriptions; }
    const TypedStringKeyboardMonitor& monitor() const { return *m_monitor; }

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    // Shared with the observation, which may end after this provider's own members.
    std::shared_ptr<TypedStringKeyboardMonitor> m_monitor;
    TypedStringTriggerSupport::Subscriptions m_subscriptions;
};

} // namespace mivo
