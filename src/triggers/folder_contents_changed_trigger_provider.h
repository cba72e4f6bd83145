#pragma once

#include "engine/triggers/folder_contents_changed_trigger_support.h"
#include "platform/clock.h"
#include "triggers/trigger_provider_skeleton.h"

#include <QHash>

namespace mivo {

class FolderWatcher;
class RuleTriggerReconcileFailure;

/// TriggerKeys::inputFolderContentsChanged: one watch per distinct folder of the active keys.
/// Activity on a folder is settled for 0.2 s, then the folder is listed again and compared with
/// the last listing; every change whose kind a key of that folder names becomes one event,
/// all events of one listing with one timestamp. A folder that is missing at that moment, or
/// cannot be listed, yields nothing and keeps its last listing to compare the next one with.
///
/// A folder that is missing, or goes, stays watched (the watch follows it) while its keys fail
/// with "folder_watcher_unavailable", naming it; so does one that cannot be listed, its keys
/// failing with "folder_unreadable", one whose drive does not answer ("folder_not_answering")
/// and one the system's bound on watches refuses ("folder_watch_limit", tried again at each
/// update). When it comes, goes, answers or can be listed again, the provider asks to be handed
/// its keys again (`RuleTriggerEventStream::requestUpdate`), so that its rules are armed, or say
/// why not, at once. A folder that comes for the first time is listed as the baseline, and so is
/// one that took another's place at the path (a drive mounted there, a link retargeted, another
/// card mounted where one was); one that comes back is compared with its listing from before it
/// went.
///
/// Nothing here waits for a file system: the watch looks at the path and the watcher lists it on
/// its workers. An update waits at most `kFirstLook` for the first looks of the folders it adds,
/// all at once; a folder whose look takes longer says that its drive does not answer until it
/// does, and so does one whose listing takes longer than `kUnanswered`.
class FolderContentsChangedTriggerProvider final : public TriggerProviderSkeleton {
public:
    static constexpr std::chrono::milliseconds kDebounce{200};
    static constexpr std::chrono::milliseconds kFirstLook{250};
    static constexpr std::chrono::milliseconds kUnanswered{1000};

    FolderContentsChangedTriggerProvider(FolderWatcher& folders, Clock& clock);
    ~FolderContentsChangedTriggerProvider() override;

    /// Serves every key it can and fails for the others alone, one failure for each kind held
    /// alongside the others: "folder_subscription_invalid" for keys that do not decode,
    /// "folder_watcher_start_failed" for folders whose watch cannot start (no watch kept, asked
    /// again by the registry's retries), "folder_watcher_unavailable" for each folder that is
    /// not a directory now, "folder_unreadable" for each that cannot be listed,
    /// "folder_not_answering" and "folder_watch_limit" (watched all the same; the system's own
    /// answers, not retried: the watch tells when they change).
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    QCoro::Task<void> shutdown() override;

    /// The folders watched now, in ascending order.
    QStringList watchedFolders() const;

private:
    struct Watcher;
    struct FirstLooks;

    void stopAllWatchers();
    void scheduleRefresh(const std::shared_ptr<Watcher>& watcher);
    QCoro::Task<void> handleFolderChange(std::shared_ptr<Watcher> watcher);
    /// The failure of the keys of a folder that is missing, with the sentence the user reads.
    RuleTriggerReconcileFailure waitingFailure(const QString& folderPath) const;
    /// The same for a folder that is there but cannot be listed, one whose drive does not answer
    /// and one that cannot be watched.
    RuleTriggerReconcileFailure unreadableFailure(const QString& folderPath) const;
    RuleTriggerReconcileFailure unansweredFailure(const QString& folderPath) const;
    RuleTriggerReconcileFailure unwatchableFailure(const QString& folderPath) const;
    /// Its state is known, or was given up on: the update waiting for it may go on.
    void settled(Watcher& watcher, bool changed);

    FolderWatcher& m_folders;
    QHash<QString, std::shared_ptr<Watcher>> m_watchers;
    Clock& m_clock;
    ClockTimer m_updateRequest;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
