#include "triggers/frontmost_application_changed_trigger_provider.h"

#include "model/catalog/trigger_keys.h"

namespace mivo {

FrontmostApplicationChangedTriggerProvider::FrontmostApplicationChangedTriggerProvider(
    const Workspace& workspace, WorkspaceApplicationMonitor& applications, const Clock& clock)
    : TriggerProviderSkeleton(key(), clock)
    , m_workspace(workspace)
    , m_applications(applications) {}

const RuleComponentKey& FrontmostApplicationChangedTriggerProvider::key() {
    static const RuleComponentKey key(TriggerKeys::frontmostApplicationChanged);
    return key;
}

QCoro::Task<TriggerObservation> FrontmostApplicationChangedTriggerProvider::startObserving() {
    // Every start measures from the application in front now: what was seen before a stop
    // says nothing about the changes since.
    const std::optional<qint64> frontmost = m_workspace.frontmostProcessIdentifier();
    const std::optional<RunningApplication> application =
        frontmost ? runningApplication(m_workspace, *frontmost) : std::nullopt;
    m_previous = application ? std::optional(RunningApplicationSnapshot::make(*application)) : std::nullopt;
    const QUuid token = m_applications.subscribe(
        WorkspaceApplicationEvent::didActivate, [this](const RunningApplication& activated) {
            emitActivation(RunningApplicationSnapshot::make(activated));
        });
    co_return TriggerObservation(
        [applications = &m_applications, token] { applications->removeSubscription(token); });
}

void FrontmostApplicationChangedTriggerProvider::emitActivation(
    const RunningApplicationSnapshot& application) {
    if (activeSubscriptions().isEmpty()) {
        return;
    }
    if (!m_previous) {
        m_previous = application;
        return;
    }
    if (m_previous->processIdentifier == application.processIdentifier) {
        return;
    }
    const RunningApplicationSnapshot previous = std::exchange(*m_previous, application);
    emitOccurrence(frontmostChangePayload(application, previous));
}

} // namespace mivo
