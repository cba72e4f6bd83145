#include "triggers/folder_contents_changed_trigger_provider.h"

#include "engine/triggers/rule_trigger_reconcile_failure.h"
#include "platform/async_event.h"
#include "platform/folder_watcher.h"
#include "shared/localization.h"

#include <map>

namespace mivo {

using Support = FolderContentsChangedTriggerSupport;

/// The first looks an update waits for.
struct FolderContentsChangedTriggerProvider::FirstLooks {
    AsyncEvent done;
    int left = 0;
};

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
    /// Runs while a listing waits: past it the folder's drive does not answer.
    ClockTimer listingWait;
    bool refreshing = false;
    bool refreshAgain = false;
    bool stopped = false;
    /// The folder at the last look; its keys fail while it is not `listed`.
    enum class State { unanswered, missing, unreadable, unwatchable, listed };
    State state = State::unanswered;
    /// The update waiting for this folder's first look, while it waits.
    std::shared_ptr<FirstLooks> firstLooks;
};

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

RuleTriggerReconcileFailure
FolderContentsChangedTriggerProvider::unansweredFailure(const QString& folderPath) const {
    return RuleTriggerReconcileFailure(
        componentKey(), QStringLiteral("folder_not_answering"),
        localizedAppStringWithArguments(
            QStringLiteral("trigger.folder-contents-changed.unanswered-folder"),
            QStringLiteral("Waiting for the folder “{folder}”, whose drive does not answer."),
            {{QStringLiteral("folder"), folderPath}}));
}

RuleTriggerReconcileFailure
FolderContentsChangedTriggerProvider::unwatchableFailure(const QString& folderPath) const {
    return RuleTriggerReconcileFailure(
        componentKey(), QStringLiteral("folder_watch_limit"),
        localizedAppStringWithArguments(
            QStringLiteral("trigger.folder-contents-changed.unwatchable-folder"),
            QStringLiteral("The folder “{folder}” cannot be watched: the system’s limit of watched folders "
                           "(fs.inotify.max_user_watches) is reached."),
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
    std::vector<std::shared_ptr<Watcher>> added;
    for (const auto& [path, keys] : keysByFolder) {
        if (const auto known = m_watchers.value(path)) {
            if (known->state == Watcher::State::unwatchable) {
                // A watch may have been given back, or the system's bound raised.
                known->watch->retry();
            }
            continue;
        }
        auto watcher = std::make_shared<Watcher>();
        watcher->folderPath = path;
        const std::weak_ptr<Watcher> weak = watcher;
        // A missing folder is followed by the watch until it is there.
        watcher->watch = m_folders.watch(path, [this, weak] {
            if (auto watcher = weak.lock(); watcher && !watcher->stopped) {
                if (watcher->firstLooks) {
                    // The first look waits for no settling: an update waits for it.
                    [[maybe_unused]] auto looking = handleFolderChange(watcher);
                } else {
                    scheduleRefresh(watcher);
                }
            }
        });
        if (!watcher->watch) {
            unstarted.unite(keys);
            continue;
        }
        m_watchers.insert(path, watcher);
        added.push_back(watcher);
    }
    if (!added.empty()) {
        // Every new folder is looked at at once, each on its own: one whose drive does not
        // answer holds up no other, nor this update for longer than a moment.
        const auto looks = std::make_shared<FirstLooks>();
        looks->left = static_cast<int>(added.size());
        for (const auto& watcher : added) {
            watcher->firstLooks = looks;
        }
        for (const auto& watcher : added) {
            if (!watcher->stopped && watcher->watch->presence() != FolderPresence::unanswered) {
                [[maybe_unused]] auto looking = handleFolderChange(watcher);
            }
        }
        if (!looks->done.isSet()) {
            const auto alive = m_alive;
            const ClockTimer bound = m_clock.startTimer(kFirstLook, [looks] { looks->done.set(); });
            co_await looks->done.wait();
            if (!*alive) {
                co_return;
            }
        }
        for (const auto& watcher : added) {
            watcher->firstLooks.reset();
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
        if (!watcher) {
            continue;
        }
        // Asking again hears the same: the watch says when that changes.
        switch (watcher->state) {
        case Watcher::State::missing:
            add(waitingFailure(path).concerning(keys).answeredBySystem());
            break;
        case Watcher::State::unreadable:
            add(unreadableFailure(path).concerning(keys).answeredBySystem());
            break;
        case Watcher::State::unanswered:
            add(unansweredFailure(path).concerning(keys).answeredBySystem());
            break;
        case Watcher::State::unwatchable:
            add(unwatchableFailure(path).concerning(keys).answeredBySystem());
            break;
        case Watcher::State::listed:
            break;
        }
    }
    if (failure) {
        throw *failure;
    }
}

QCoro::Task<void> FolderContentsChangedTriggerProvider::shutdown() {
    stopAllWatchers();
    m_updateRequest.stop();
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
        watcher->listingWait.stop();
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

void FolderContentsChangedTriggerProvider::settled(Watcher& watcher, bool changed) {
    if (const auto looks = std::exchange(watcher.firstLooks, nullptr)) {
        // The update that waits for it tells its state.
        if (--looks->left == 0) {
            looks->done.set();
        }
        return;
    }
    if (changed && !m_updateRequest.isActive()) {
        // Its rules are armed again, or say why not; the update may stop this watcher. Asked once
        // the outcomes already come are taken: a burst of folders made at once is one update,
        // not one each (the reader takes a request at once, and each update weighs every key).
        m_updateRequest =
            m_clock.startTimer(std::chrono::milliseconds(0), [this] { eventStream()->requestUpdate(); });
    }
}

QCoro::Task<void> FolderContentsChangedTriggerProvider::handleFolderChange(std::shared_ptr<Watcher> watcher) {
    if (watcher->refreshing) {
        // One listing at a time, so that they are compared in order.
        watcher->refreshAgain = true;
        co_return;
    }
    using State = Watcher::State;
    const QString path = watcher->folderPath;
    State next = State::listed;
    switch (watcher->watch->presence()) {
    case FolderPresence::unanswered:
        next = State::unanswered;
        break;
    case FolderPresence::missing:
        next = State::missing;
        break;
    case FolderPresence::unwatchable:
        next = State::unwatchable;
        break;
    case FolderPresence::watched:
    case FolderPresence::unreadable:
        break;
    }
    if (next != State::listed) {
        settled(*watcher, std::exchange(watcher->state, next) != next);
        co_return;
    }
    watcher->refreshing = true;
    const auto alive = m_alive;
    const std::weak_ptr<Watcher> weak = watcher;
    watcher->listingWait = m_clock.startTimer(kUnanswered, [this, weak] {
        if (auto waiting = weak.lock(); waiting && !waiting->stopped && waiting->refreshing) {
            settled(*waiting, std::exchange(waiting->state, State::unanswered) != State::unanswered);
        }
    });
    auto listing = m_folders.list(path);
    const FolderListing found = co_await listing;
    if (!*alive || watcher->stopped) {
        co_return;
    }
    watcher->refreshing = false;
    watcher->listingWait.stop();
    // A folder that cannot be listed is not an empty one: nothing is reported, and the next
    // listing is compared with the last good one.
    next = !found.identifier ? State::missing : found.entries ? State::listed : State::unreadable;
    const State before = std::exchange(watcher->state, next);
    if (found.identifier && found.entries) {
        const std::optional<QString>& identifier = found.identifier;
        Support::Snapshot current = Support::snapshotOf(path, *found.entries);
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
    settled(*watcher, watcher->state != before);
    if (std::exchange(watcher->refreshAgain, false) && !watcher->stopped) {
        [[maybe_unused]] auto running = handleFolderChange(watcher);
    }
}

} // namespace mivo
