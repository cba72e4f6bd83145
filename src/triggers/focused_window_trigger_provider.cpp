#include "triggers/focused_window_trigger_provider.h"

#include "model/catalog/trigger_keys.h"

namespace mivo {

FocusedWindowTriggerProvider::FocusedWindowTriggerProvider(EventType type, FocusedWindowMonitor& monitor,
                                                           const Clock& clock)
    : TriggerProviderSkeleton(key(type), clock)
    , m_type(type)
    , m_monitor(monitor) {}

const RuleComponentKey& FocusedWindowTriggerProvider::key(EventType type) {
    static const RuleComponentKey focus(TriggerKeys::focusedWindowChanged);
    static const RuleComponentKey frame(TriggerKeys::focusedWindowMovedOrResized);
    static const RuleComponentKey title(TriggerKeys::focusedWindowTitleChanged);
    switch (type) {
    case EventType::focusChanged:
        return focus;
    case EventType::frameChanged:
        return frame;
    case EventType::titleChanged:
        break;
    }
    return title;
}

std::vector<std::shared_ptr<RuleTriggerProvider>>
FocusedWindowTriggerProvider::makeAll(FocusedWindowMonitor& monitor, const Clock& clock) {
    std::vector<std::shared_ptr<RuleTriggerProvider>> providers;
    for (const EventType type : {EventType::focusChanged, EventType::frameChanged, EventType::titleChanged}) {
        providers.push_back(std::make_shared<FocusedWindowTriggerProvider>(type, monitor, clock));
    }
    return providers;
}

QCoro::Task<TriggerObservation> FocusedWindowTriggerProvider::startObserving() {
    const QUuid token = m_monitor.subscribe(
        {m_type}, [this](const FocusedWindowMonitor::Event& event) { emitChange(event); });
    co_return TriggerObservation([monitor = &m_monitor, token] { monitor->unsubscribe(token); });
}

void FocusedWindowTriggerProvider::emitChange(const FocusedWindowMonitor::Event& event) {
    if (event.type != m_type || !event.current) {
        return;
    }
    const ApplicationWindowSnapshot& current = *event.current;
    switch (m_type) {
    case EventType::focusChanged:
        emitOccurrence(current.payloadWithFrame());
        return;
    case EventType::frameChanged:
        emitOccurrence(windowFrameChangePayload(current, event.previousFrame));
        return;
    case EventType::titleChanged: {
        RuleComponentValue::Dictionary payload = current.payload();
        payload.insert_or_assign(QStringLiteral("previousWindowTitle"),
                                 RuleComponentValue::string(event.previousTitle));
        emitOccurrence(payload);
        return;
    }
    }
}

} // namespace mivo
