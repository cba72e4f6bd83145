#pragma once

#include "engine/common_variables/focused_window_monitor.h"
#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

/// The three focused-window triggers, one instance each: the focused window changed
/// (TriggerKeys::focusedWindowChanged, the new window's `payloadWithFrame`),
/// it moved or was resized ("…-moved-or-resized", `windowFrameChangePayload` with the frame
/// before) and it was retitled ("…-title-changed", `payload` plus "previousWindowTitle"). They
/// have no parameters: every change is yielded once for every key. They share the focused
/// window monitor, subscribed while they have keys.
class FocusedWindowTriggerProvider final : public TriggerProviderSkeleton {
public:
    using EventType = FocusedWindowMonitor::EventType;

    /// `monitor` must outlive the provider.
    FocusedWindowTriggerProvider(EventType type, FocusedWindowMonitor& monitor, const Clock& clock);

    static const RuleComponentKey& key(EventType type);

    /// The three providers.
    static std::vector<std::shared_ptr<RuleTriggerProvider>> makeAll(FocusedWindowMonitor& monitor,
                                                                     const Clock& clock);

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    void emitChange(const FocusedWindowMonitor::Event& event);

    EventType m_type;
    FocusedWindowMonitor& m_monitor;
};

} // namespace mivo
