#include "triggers/folder_contents_changed_trigger_provider.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/folder_watcher.h"
#include "shared/localization.h"

#include <QFileInfo>
#include <QPointer>
#include <map>

namespace mivo {

using Support = FolderContentsChangedTriggerSupport;

struct FolderContentsChangedTriggerProvider::Watcher {
    QString folderPath;
    std::unique_ptr<FolderWatch> watch;
    /// None until the first listing that succeeded.
    std::optional<Support::Snapshot> snapshot;
    /// The folder's own identifier when `snapshot` was taken.
    std::optional<QString> folderIdentifier;
    quint64 departures = 0;
    /// The watch's replacements when `snapshot` was taken.
    quint64 replacements = 0;
    ClockTimer debounce;
    bool refreshing = false;
    bool refreshAgain = false;
    bool stopped = false;
    /// The folder at the last look; its keys fail while it is not `listed`.
    enum class State { missing, unreadable, listed };
    State state = State::missing;
};

namespace {

bool isDirectory(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

} // namespace

FolderContentsChangedTriggerProvider::FolderContentsChangedTriggerProvider(FolderWatcher& folders,
                                                                           Clock& clock)
    : TriggerProviderSkeleton(Support::componentKey(), clock)
    , m_folders(folders)
    , m_clock(clock) {}

FolderContentsChangedTriggerProvider::~FolderContentsChangedTriggerProvider() {
    *m_alive = false;
    stopAllWatchers();
}

RuleTriggerReconcileFailure
FolderContentsChangedTriggerProvider::waitingFailure(const QString& folderPath) const {
    // What the rule's header and the sidebar say while the folder is missing.
    return RuleTriggerReconcileFailure(
        componentKey(), QStringLiteral("folder_watcher_unavailable"),
        localizedAppStringWithArguments(QStringLiteral("trigger.folder-contents-changed.waiting-for-folder"),
                                        QStringLiteral("Waiting for the missing folder “{folder}”."),
                                        {{QStringLiteral("folder"), folderPath}}));
}

RuleTriggerReconcileFailure
FolderContentsChangedTriggerProvider::unreadableFailure(const QString& folderPath) const {
    return RuleTriggerReconcileFailure(
        componentKey(), QStringLiteral("folder_unreadable"),
        localizedAppStringWithArguments(QStringLiteral("trigger.folder-contents-changed.unreadable-folder"),
                                        QStringLiteral("The folder “{folder}” cannot be read."),
                                        {{QStringLiteral("folder"), folderPath}}));
}

QCoro::Task<void> FolderContentsChangedTriggerProvider::update(RuleTriggerSubscriptionKeySet subscriptions) {
    // Each folder's trouble is its own keys' alone: the other folders stay watched.
    std::map<QString, RuleTriggerSubscriptionKeySet> keysByFolder;
    RuleTriggerSubscriptionKeySet invalid;
    for (const RuleTriggerSubscriptionKey& key : std::as_const(subscriptions)) {
        if (const auto subscription = Support::decodeSubscription(key)) {
            keysByFolder[subscription->folderPath].insert(key);
        } else {
            invalid.insert(key);
        }
    }
    subscriptions.subtract(invalid);
    co_await TriggerProviderSkeleton::update(std::move(subscriptions));
    if (isShutDown()) {
        co_return;
    }
    for (auto it = m_watchers.begin(); it != m_watchers.end();) {
        if (!keysByFolder.contains(it.key())) {
            it.value()->stopped = true;
            it = m_watchers.erase(it);
        } else {
            ++it;
        }
    }
    RuleTriggerSubscriptionKeySet unstarted;
    for (const auto& [path, keys] : keysByFolder) {
        if (m_watchers.contains(path)) {
            continue;
        }
        auto watcher = std::make_shared<Watcher>();
        watcher->folderPath = path;
        const std::weak_ptr<Watcher> weak = watcher;
        // A missing folder is followed by the watch until it is there.
        watcher->watch = m_folders.watch(path, [this, weak] {
            if (auto watcher = weak.lock(); watcher && !watcher->stopped) {
                scheduleRefresh(watcher);
            }
        });
        if (!watcher->watch) {
            unstarted.unite(keys);
            continue;
        }
        m_watchers.insert(path, watcher);
        if (!isDirectory(path)) {
            continue;
        }
        // The baseline; a refresh that comes first waits for it.
        watcher->refreshing = true;
        const auto alive = m_alive;
        const std::optional<QString> identifier = fileIdentifier(path);
        auto listing = m_folders.list(path);
        const auto entries = co_await listing;
        if (!*alive) {
            co_return;
        }
        watcher->refreshing = false;
        if (watcher->stopped) {
            continue;
        }
        if (entries) {
            watcher->snapshot = Support::snapshotOf(path, *entries);
            watcher->folderIdentifier = identifier;
            watcher->departures = watcher->watch->departures();
            watcher->replacements = watcher->watch->replacements();
            watcher->state = Watcher::State::listed;
        } else {
            // Followed all the same: the watch says when it can be read.
            watcher->state = Watcher::State::unreadable;
        }
        if (std::exchange(watcher->refreshAgain, false)) {
            [[maybe_unused]] auto running = handleFolderChange(watcher);
        }
    }

    std::optional<RuleTriggerReconcileFailure> failure;
    const auto add = [&failure](RuleTriggerReconcileFailure next) {
        failure = failure ? failure->alongside(std::move(next)) : std::move(next);
    };
    if (!invalid.isEmpty()) {
        add(RuleTriggerReconcileFailure(componentKey(), QStringLiteral("folder_subscription_invalid"),
                                        QStringLiteral("The folder change trigger configuration is invalid."))
                .concerning(std::move(invalid))
                .answeredBySystem());
    }
    if (!unstarted.isEmpty()) {
        add(RuleTriggerReconcileFailure(componentKey(), QStringLiteral("folder_watcher_start_failed"),
                                        QStringLiteral("The folder change watcher could not be started."))
                .concerning(std::move(unstarted)));
    }
    for (const auto& [path, keys] : keysByFolder) {
        const auto watcher = m_watchers.value(path);
        // Asking again finds it missing or unreadable too: the watch says when that changes.
        if (watcher && watcher->state == Watcher::State::missing) {
            add(waitingFailure(path).concerning(keys).answeredBySystem());
        } else if (watcher && watcher->state == Watcher::State::unreadable) {
            add(unreadableFailure(path).concerning(keys).answeredBySystem());
        }
    }
    if (failure) {
        throw *failure;
    }
}

QCoro::Task<void> FolderContentsChangedTriggerProvider::shutdown() {
    stopAllWatchers();
    co_await TriggerProviderSkeleton::shutdown();
}

QStringList FolderContentsChangedTriggerProvider::watchedFolders() const {
    QStringList paths = m_watchers.keys();
    paths.sort();
    return paths;
}

void FolderContentsChangedTriggerProvider::stopAllWatchers() {
    for (const auto& watcher : std::as_const(m_watchers)) {
        watcher->stopped = true;
        watcher->debounce.stop();
        watcher->watch.reset();
    }
    m_watchers.clear();
}

void FolderContentsChangedTriggerProvider::scheduleRefresh(const std::shared_ptr<Watcher>& watcher) {
    const std::weak_ptr<Watcher> weak = watcher;
    watcher->debounce = m_clock.startTimer(kDebounce, [this, weak] {
        if (auto watcher = weak.lock(); watcher && !watcher->stopped) {
            [[maybe_unused]] auto running = handleFolderChange(watcher);
        }
    });
}

QCoro::Task<void> FolderContentsChangedTriggerProvider::handleFolderChange(std::shared_ptr<Watcher> watcher) {
    if (watcher->refreshing) {
        // One listing at a time, so that they are compared in order.
        watcher->refreshAgain = true;
        co_return;
    }
    using State = Watcher::State;
    const QString path = watcher->folderPath;
    if (!isDirectory(path)) {
        if (std::exchange(watcher->state, State::missing) != State::missing) {
            // Its rules wait for it from now on, and say so.
            eventStream()->requestUpdate();
        }
        co_return;
    }
    watcher->refreshing = true;
    const auto alive = m_alive;
    const std::optional<QString> identifier = fileIdentifier(path);
    auto listing = m_folders.list(path);
    const auto entries = co_await listing;
    watcher->refreshing = false;
    if (!*alive || watcher->stopped) {
        co_return;
    }
    // A folder that cannot be listed is not an empty one: nothing is reported, and the next
    // listing is compared with the last good one.
    const State before = std::exchange(watcher->state, entries ? State::listed : State::unreadable);
    if (entries) {
        Support::Snapshot current = Support::snapshotOf(path, *entries);
        const quint64 replacements = watcher->watch->replacements();
        if (!watcher->snapshot || replacements != watcher->replacements) {
            // The first folder at the path, or one that took another's place with its items:
            // none of them was added.
            watcher->snapshot = std::move(current);
            watcher->folderIdentifier = identifier;
            watcher->departures = watcher->watch->departures();
            watcher->replacements = replacements;
        } else {
            Support::Snapshot previous = std::move(*watcher->snapshot);
            const quint64 departures = watcher->watch->departures();
            if (identifier != watcher->folderIdentifier || departures != watcher->departures) {
                // Another folder now stands at the path: nothing in it was renamed from the
                // old one's items, whatever inode numbers the file system gave out again.
                for (auto& [itemPath, item] : previous) {
                    item.resourceIdentifier.reset();
                }
            }
            const QDateTime now = clock().now();
            const auto events = Support::changeEvents(path, previous, current, now);
            watcher->snapshot = std::move(current);
            watcher->folderIdentifier = identifier;
            watcher->departures = departures;
            for (const Support::Event& event : events) {
                emitOccurrence(
                    Support::payload(event), {},
                    [&](const RuleTriggerSubscriptionKey& key) {
                        const auto subscription = Support::decodeSubscription(key);
                        return subscription && subscription->folderPath == path &&
                               subscription->changeFilter == event.change;
                    },
                    event.eventTime);
            }
        }
    }
    if (watcher->state != before) {
        // Its rules are armed again, or say why not; the update may stop this watcher.
        eventStream()->requestUpdate();
    }
    if (std::exchange(watcher->refreshAgain, false) && !watcher->stopped) {
        [[maybe_unused]] auto running = handleFolderChange(watcher);
    }
}

} // namespace mivo
