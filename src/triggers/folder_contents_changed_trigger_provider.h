#pragma once

#include "engine/triggers/folder_contents_changed_trigger_support.h"
#include "platform/clock.h"
#include "triggers/trigger_provider_skeleton.h"

#include <QHash>

namespace mivo {

class FolderWatcher;

/// TriggerKeys::inputFolderContentsChanged: one watch per distinct folder of the active keys.
/// Activity on a folder is settled for 0.2 s, then the folder is listed again and compared with
/// the last listing; every change whose kind a key of that folder names becomes one event,
/// all events of one listing with one timestamp. A folder that is missing at that moment, or
/// cannot be listed, yields nothing and keeps its last listing to compare the next one with.
class FolderContentsChangedTriggerProvider final : public TriggerProviderSkeleton {
public:
    static constexpr std::chrono::milliseconds kDebounce{200};

    FolderContentsChangedTriggerProvider(FolderWatcher& folders, Clock& clock);
    ~FolderContentsChangedTriggerProvider() override;

    /// Fails "folder_subscription_invalid" for a key that does not decode,
    /// "folder_watcher_unavailable" for a folder that is not a directory now and
    /// "folder_watcher_start_failed" when a watch cannot start; each leaves no watch and no key.
    QCoro::Task<void> update(RuleTriggerSubscriptionKeySet subscriptions) override;
    QCoro::Task<void> shutdown() override;

    /// The folders watched now, in ascending order.
    QStringList watchedFolders() const;

private:
    struct Watcher;

    void stopAllWatchers();
    void scheduleRefresh(const std::shared_ptr<Watcher>& watcher);
    QCoro::Task<void> handleFolderChange(std::shared_ptr<Watcher> watcher);
    [[noreturn]] void fail(const QString& code, const QString& message);

    FolderWatcher& m_folders;
    QHash<QString, std::shared_ptr<Watcher>> m_watchers;
    Clock& m_clock;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mivo
