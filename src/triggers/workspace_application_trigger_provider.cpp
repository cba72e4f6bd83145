#include "triggers/workspace_application_trigger_provider.h"

#include "engine/common_variables/application_window_snapshot.h"
#include "model/catalog/trigger_keys.h"

namespace mivo {

WorkspaceApplicationTriggerProvider::WorkspaceApplicationTriggerProvider(
    RuleComponentKey componentKey, WorkspaceApplicationEvent event, WorkspaceApplicationMonitor& applications,
    const Clock& clock)
    : TriggerProviderSkeleton(std::move(componentKey), clock)
    , m_event(event)
    , m_applications(applications) {}

const RuleComponentKey& WorkspaceApplicationTriggerProvider::launchKey() {
    static const RuleComponentKey key(TriggerKeys::appLaunch);
    return key;
}

const RuleComponentKey& WorkspaceApplicationTriggerProvider::quitKey() {
    static const RuleComponentKey key(TriggerKeys::appQuit);
    return key;
}

const RuleComponentKey& WorkspaceApplicationTriggerProvider::activateKey() {
    static const RuleComponentKey key(TriggerKeys::appActivate);
    return key;
}

const RuleComponentKey& WorkspaceApplicationTriggerProvider::deactivateKey() {
    static const RuleComponentKey key(TriggerKeys::appDeactivate);
    return key;
}

std::vector<std::shared_ptr<RuleTriggerProvider>>
WorkspaceApplicationTriggerProvider::makeAll(WorkspaceApplicationMonitor& applications, const Clock& clock) {
    using Event = WorkspaceApplicationEvent;
    const std::pair<const RuleComponentKey&, Event> kinds[] = {{launchKey(), Event::didLaunch},
                                                               {quitKey(), Event::didTerminate},
                                                               {activateKey(), Event::didActivate},
                                                               {deactivateKey(), Event::didDeactivate}};
    std::vector<std::shared_ptr<RuleTriggerProvider>> providers;
    for (const auto& [key, event] : kinds) {
        providers.push_back(
            std::make_shared<WorkspaceApplicationTriggerProvider>(key, event, applications, clock));
    }
    return providers;
}

QCoro::Task<TriggerObservation> WorkspaceApplicationTriggerProvider::startObserving() {
    // The watch ends before the provider does, so the handler never outlives `this`.
    const QUuid token = m_applications.subscribe(
        m_event, [this](const RunningApplication& application) { handle(application); });
    co_return TriggerObservation(
        [applications = &m_applications, token] { applications->removeSubscription(token); });
}

void WorkspaceApplicationTriggerProvider::handle(const RunningApplication& application) {
    emitOccurrence(applicationPayloadValues(application), {}, [&](const RuleTriggerSubscriptionKey& key) {
        return matchesApplicationTarget(key.signature, application);
    });
}

} // namespace mivo
