#pragma once

#include "triggers/trigger_provider_skeleton.h"
#include "triggers/window_lifecycle_monitor.h"

#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

namespace mivo {

/// TriggerKeys::windowCreated, "…-window-closed" and "…-window-minimized": one
/// instance per kind, all on the shared window lifecycle monitor. The monitor chooses the
/// applications it watches from the keys, so every non-empty set reaches it, also while
/// registered. Its events come through a channel of this instance's own, in the order the
/// monitor delivered them, and yield one event per key whose application target names the
/// window's application.
///
/// Registering with the monitor takes a turn of the event loop; meanwhile `isAcquiringToken`
/// keeps a second registration from starting, and the channel's generation tells whether the
/// channel was taken down or replaced, in which case the registration is removed again (and
/// made afresh while keys remain). Main thread.
class WindowLifecycleTriggerProvider final : public TriggerProviderSkeleton {
public:
    using EventKind = WindowLifecycleEventKind;

    WindowLifecycleTriggerProvider(EventKind eventKind, std::shared_ptr<WindowLifecycleMonitor> monitor,
                                   const Clock& clock);
    ~WindowLifecycleTriggerProvider() override;

    static RuleComponentKey keyFor(EventKind eventKind);
    /// The created, closed and minimised instances, in that order.
    static std::vector<std::shared_ptr<RuleTriggerProvider>>
    makeAll(std::shared_ptr<WindowLifecycleMonitor> monitor, const Clock& clock);

    /// Never throws.
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    QCoro::Task<void> shutdown() override;

    const std::optional<QUuid>& monitorToken() const { return m_monitorToken; }
    bool isAcquiringToken() const { return m_isAcquiringToken; }
    quint64 monitorEventGeneration() const { return m_monitorEventGeneration; }

private:
    /// Where the monitor's handler puts this instance's events; closed when taken down.
    struct MonitorEventChannel {
        std::function<void(const WindowLifecycleMonitor::Event&)> consumer;
    };

    QCoro::Task<void> startObservingIfNeeded(RuleTriggerSubscriptionKeySet subscriptions);
    void stopObserving();
    void startEventConsumer();
    void stopEventConsumer();
    void emitEvent(const WindowLifecycleMonitor::Event& event);

    EventKind m_eventKind;
    std::shared_ptr<WindowLifecycleMonitor> m_monitor;
    std::optional<QUuid> m_monitorToken;
    bool m_isAcquiringToken = false;
    std::shared_ptr<MonitorEventChannel> m_monitorEventContinuation;
    quint64 m_monitorEventGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
