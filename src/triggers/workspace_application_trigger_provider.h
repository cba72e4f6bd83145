#pragma once

#include "engine/common_variables/workspace_application_monitor.h"
#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

/// Fires when an application launches, quits, becomes the active application or stops being
/// it, one instance per kind, through the shared workspace application monitor (one watch per
/// kind, whatever the number of providers and rules). Each subscription's "application"
/// parameter chooses the applications it fires for (`matchesApplicationTarget`); the payload is
/// `applicationPayloadValues` of the application.
class WorkspaceApplicationTriggerProvider : public TriggerProviderSkeleton {
public:
    /// `applications` must outlive the provider.
    WorkspaceApplicationTriggerProvider(RuleComponentKey componentKey, WorkspaceApplicationEvent event,
                                        WorkspaceApplicationMonitor& applications, const Clock& clock);

    static const RuleComponentKey& launchKey();
    static const RuleComponentKey& quitKey();
    static const RuleComponentKey& activateKey();
    static const RuleComponentKey& deactivateKey();

    /// The four providers of the application triggers.
    static std::vector<std::shared_ptr<RuleTriggerProvider>>
    makeAll(WorkspaceApplicationMonitor& applications, const Clock& clock);

protected:
    QCoro::Task<TriggerObservation> startObserving() override;
    /// One event for every active key whose target `application` matches.
    void handle(const RunningApplication& application);

private:
    WorkspaceApplicationEvent m_event;
    WorkspaceApplicationMonitor& m_applications;
};

/// Fires when an application launches, for the keys whose target it matches. The application
/// triggers are served by `WorkspaceApplicationTriggerProvider`; this one serves a launch
/// trigger under whatever key it is given, and its launches can be handed in directly.
class AppLaunchTriggerProvider final : public WorkspaceApplicationTriggerProvider {
public:
    AppLaunchTriggerProvider(RuleComponentKey componentKey, WorkspaceApplicationMonitor& applications,
                             const Clock& clock)
        : WorkspaceApplicationTriggerProvider(std::move(componentKey), WorkspaceApplicationEvent::didLaunch,
                                              applications, clock) {}

    void handleLaunch(const RunningApplication& application) { handle(application); }
};

} // namespace mivo
