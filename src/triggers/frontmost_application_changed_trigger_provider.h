#pragma once

#include "engine/common_variables/application_window_snapshot.h"
#include "engine/common_variables/workspace_application_monitor.h"
#include "triggers/trigger_provider_skeleton.h"

namespace mivo {

/// TriggerKeys::frontmostApplicationChanged: fires for every key each time
/// another process becomes the frontmost application, with the application before it under
/// "previousApplication" (`frontmostChangePayload`). The application in front when the
/// observation starts is the first "before"; with none, the first activation only sets it.
class FrontmostApplicationChangedTriggerProvider final : public TriggerProviderSkeleton {
public:
    /// `workspace` and `applications` must outlive the provider.
    FrontmostApplicationChangedTriggerProvider(const Workspace& workspace,
                                               WorkspaceApplicationMonitor& applications, const Clock& clock);

    static const RuleComponentKey& key();

    /// The application taken as frontmost before the next change.
    const std::optional<RunningApplicationSnapshot>& previousApplication() const { return m_previous; }

protected:
    QCoro::Task<TriggerObservation> startObserving() override;

private:
    void emitActivation(const RunningApplicationSnapshot& application);

    const Workspace& m_workspace;
    WorkspaceApplicationMonitor& m_applications;
    std::optional<RunningApplicationSnapshot> m_previous;
};

} // namespace mivo
