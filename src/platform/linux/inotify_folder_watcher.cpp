#include "platform/linux/inotify_folder_watcher.h"

#include "platform/async_event.h"
#include "platform/detached_workers.h"
#include "platform/linux/inotify_folder_walk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFolders, "mivo.platform.folders")

namespace mivo {

namespace {

using namespace std::chrono_literals;

constexpr auto kLatency = 200ms;
// Events and removals kept for the walks that run; past it, a walk that began before the oldest
// kept one counts as having missed some (walked again, its folder listed again).
constexpr std::size_t kJournalLimit = 16384;

/// The path made absolute, in the form it was given: ".." is resolved by the walk, after the
/// links before it, as the kernel does.
QString absoluteForm(const QString& path) {
    const QString absolute = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    QStringList kept;
    for (const QString& name : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (name != QLatin1String(".")) {
            kept.append(name);
        }
    }
    return u'/' + kept.join(u'/');
}

bool isBenign(int error) { return error == 0 || error == ENOENT || error == ENOTDIR || error == EACCES; }

} // namespace

class InotifyFolderWatcher::Watch final : public FolderWatch {
public:
    Watch(InotifyFolderWatcher& owner, const QString& path, std::function<void()> activity)
        : m_owner(&owner)
        , m_id(++owner.m_nextId)
        , m_path(absoluteForm(path))
        , m_activity(std::move(activity)) {
        m_owner->m_watches.insert(m_id, this);
    }
    ~Watch() override {
        if (m_owner == nullptr) {
            return;
        }
        m_owner->route(*this, false);
        const QSet<int> held = std::exchange(m_held, {});
        m_owner->m_watches.remove(m_id);
        m_owner->m_limited.removeOne(m_id);
        for (const int descriptor : held) {
            m_owner->release(descriptor);
        }
    }

    void retry() override { requestWalk(); }
    void detach() { m_owner = nullptr; }
    quint64 id() const { return m_id; }
    const QString& path() const { return m_path; }
    bool crosses(const QSet<QString>& points) const { return m_visited.intersects(points); }

    void requestWalk() {
        if (m_owner == nullptr) {
            return;
        }
        if (m_walking) {
            m_walkAgain = true;
            return;
        }
        m_owner->startWalk(*this);
    }

    void walkStarted() {
        m_walking = true;
        m_unanswered = m_owner->m_clock.startTimer(m_owner->m_options.unansweredAfter, [this] {
            // The way does not answer: what was known of the folder holds no more.
            if (m_walking &&
                std::exchange(m_presence, FolderPresence::unanswered) != FolderPresence::unanswered) {
                qCInfo(lcFolders) << "The way to the watched folder" << m_path << "does not answer";
                announce();
            }
        });
    }
    /// Ends the walk; true when another one was asked for meanwhile.
    bool walkEnded() {
        m_walking = false;
        m_unanswered.stop();
        return std::exchange(m_walkAgain, false);
    }

    void handle(int descriptor, uint32_t mask, const QString& name) {
        const bool aboutItself = name.isEmpty();
        bool walkAgain = false;
        if (descriptor == m_descriptor) {
            if (!aboutItself) {
                if ((mask & folder_walk::kItemEvents) != 0) {
                    announce();
                }
            } else if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
                m_folderWent = true;
                walkAgain = true;
            } else if ((mask & IN_UNMOUNT) != 0) {
                walkAgain = true;
            } else if ((mask & IN_ATTRIB) != 0) {
                // Its permissions may have changed: whether it can be listed is asked anew.
                announce();
            }
        }
        if (const auto found = m_lookups.constFind(descriptor); found != m_lookups.cend()) {
            walkAgain = walkAgain || (aboutItself ? (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0
                                                  : found->contains(name));
            if (descriptor == m_entry.first && name == m_entry.second &&
                (mask & folder_walk::kItemEvents) != 0) {
                // The folder's own entry: it went from here (and another may have been made),
                // where a folder elsewhere, or mounted over it, leaves the entry as it is.
                m_folderWent = true;
            }
        }
        if (walkAgain) {
            requestWalk();
        }
    }

    /// The kernel ended `descriptor` (its folder went or was unmounted): nobody may remove it.
    void ended(int descriptor) {
        if (!m_held.remove(descriptor)) {
            return;
        }
        m_owner->route(*this, false);
        m_lookups.remove(descriptor);
        if (m_descriptor == descriptor) {
            m_descriptor = -1;
        }
        m_owner->route(*this, true);
        requestWalk();
    }

    /// Events were lost: the path is walked again and its folder listed again.
    void overflowed() {
        requestWalk();
        announce();
    }

    /// Takes the outcome of a walk started at `started`: watches the way it took, and announces
    /// the folder when another one, or none, stands at the path, or it can be read where it
    /// could not, or the other way round.
    void apply(WalkResult result, quint64 started) {
        InotifyFolderWatcher& owner = *m_owner;
        const folder_walk::Way& way = result.way;
        const QSet<int> before = m_held;
        QSet<int> held;
        bool limited = false;
        const auto take = [&](int descriptor, int error, const QString& folder) {
            if (descriptor >= 0 && !held.contains(descriptor) && !before.contains(descriptor)) {
                if (!owner.admits(descriptor)) {
                    descriptor = -1;
                    error = ENOSPC;
                } else {
                    owner.hold(descriptor);
                }
            }
            if (descriptor >= 0) {
                held.insert(descriptor);
            } else if (!isBenign(error)) {
                limited = true;
                if (error != m_lastError) {
                    qCInfo(lcFolders) << "Cannot watch" << folder << ":" << strerror(error);
                }
                m_lastError = error;
            }
            return descriptor;
        };
        QHash<int, QSet<QString>> lookups;
        std::pair<int, QString> entry{-1, QString()};
        QSet<QString> visited;
        for (qsizetype i = 0; i < way.lookups.size(); ++i) {
            const auto& [folder, name] = way.lookups[i];
            const auto [given, error] = result.lookupDescriptors.value(i, {-1, 0});
            const int descriptor = take(given, error, folder);
            if (descriptor >= 0) {
                lookups[descriptor].insert(name);
            }
            entry = {descriptor, name};
            visited.insert(folder);
            visited.insert(folder_walk::childOf(folder, name));
        }
        int descriptor = -1;
        int folderError = 0;
        if (!way.folder.isEmpty()) {
            visited.insert(way.folder);
            descriptor = take(result.folderDescriptor, result.folderError, way.folder);
            folderError = descriptor >= 0 ? 0 : result.folderDescriptor >= 0 ? ENOSPC : result.folderError;
        }
        if (!limited) {
            m_lastError = 0;
        }
        // Nothing on the way can tell of a change: the path cannot be followed.
        if (descriptor < 0 && lookups.isEmpty()) {
            limited = true;
        }

        owner.route(*this, false);
        m_lookups = std::move(lookups);
        m_descriptor = descriptor;
        m_entry = way.folder.isEmpty() ? std::pair(-1, QString()) : entry;
        m_visited = std::move(visited);
        m_held = held;
        owner.route(*this, true);
        for (const int old : before) {
            if (!held.contains(old)) {
                owner.release(old);
            }
        }
        owner.releaseUnheld(result.added);

        const auto identityBefore = m_identity;
        const FolderPresence presenceBefore = m_presence;
        m_identity = way.identity;
        m_folder = way.folder;
        if (!m_identity) {
            m_presence = limited ? FolderPresence::unwatchable : FolderPresence::missing;
        } else if (limited || (descriptor < 0 && folderError != EACCES)) {
            m_presence = FolderPresence::unwatchable;
        } else {
            m_presence = descriptor < 0 ? FolderPresence::unreadable : FolderPresence::watched;
        }
        owner.m_limited.removeOne(m_id);
        if (m_presence == FolderPresence::unwatchable) {
            owner.m_limited.append(m_id);
        }

        const bool went = std::exchange(m_folderWent, false);
        bool changed = m_presence != presenceBefore;
        if (m_answered && (went || m_identity != identityBefore)) {
            if (!m_identity) {
                if (identityBefore) {
                    ++m_departures;
                }
            } else if (m_folder != m_lastFolder || (identityBefore && !went) ||
                       (m_lastIdentity && m_identity->mount != m_lastIdentity->mount)) {
                // A folder that was there before: elsewhere (a link made or retargeted), over
                // the one here (a drive mounted), or on another drive where the last one was.
                ++m_replacements;
            } else if (identityBefore) {
                // Made again here before the old one's going was seen.
                ++m_departures;
            }
            changed = true;
        }
        if (m_identity && m_presence == FolderPresence::unreadable && presenceBefore != m_presence) {
            qCInfo(lcFolders) << "The watched folder" << m_path << "cannot be read";
        }
        if (m_identity) {
            m_lastFolder = m_folder;
            m_lastIdentity = m_identity;
        }
        m_answered = true;
        if (changed) {
            announce();
        }

        // Events on the descriptors new to this watch came while it walked, and went to others
        // or nobody: they are this watch's too.
        if (started < owner.m_journalFrom) {
            overflowed();
            return;
        }
        for (const JournalEntry& event : owner.m_journal) {
            if (event.sequence > started && m_held.contains(event.descriptor) &&
                !before.contains(event.descriptor)) {
                handle(event.descriptor, event.mask, event.name);
            }
        }
    }

    const QHash<int, QSet<QString>>& lookups() const { return m_lookups; }
    int descriptor() const { return m_descriptor; }

private:
    // The first event at once, then at most one call per latency window.
    void announce() {
        if (m_latency.isActive()) {
            m_pending = true;
            return;
        }
        m_activity();
        m_latency = m_owner->m_clock.startTimer(kLatency, [this] { windowEnded(); });
    }
    void windowEnded() {
        if (!std::exchange(m_pending, false)) {
            return;
        }
        m_activity();
        m_latency = m_owner->m_clock.startTimer(kLatency, [this] { windowEnded(); });
    }

    InotifyFolderWatcher* m_owner;
    quint64 m_id;
    QString m_path;
    std::function<void()> m_activity;
    /// The descriptors of the folders on the way, each with the names that lead on from it.
    QHash<int, QSet<QString>> m_lookups;
    /// The folder the path names; -1 while there is none, or it cannot be watched.
    int m_descriptor = -1;
    /// Every descriptor this watch holds.
    QSet<int> m_held;
    /// The paths on the way: a mount point among them that comes or goes may change it.
    QSet<QString> m_visited;
    std::optional<folder_walk::Identity> m_identity;
    /// Where that directory is, links resolved; and where the last one was, and what it was.
    QString m_folder;
    QString m_lastFolder;
    std::optional<folder_walk::Identity> m_lastIdentity;
    /// The descriptor of the folder holding the last entry on the way, the folder's own, and
    /// that entry's name; -1 while the path names no folder.
    std::pair<int, QString> m_entry{-1, QString()};
    /// Set when the watched folder, or its entry, was deleted or moved, until the path is
    /// walked again.
    bool m_folderWent = false;
    bool m_answered = false;
    bool m_walking = false;
    bool m_walkAgain = false;
    int m_lastError = 0;
    bool m_pending = false;
    ClockTimer m_latency;
    ClockTimer m_unanswered;
};

struct InotifyFolderWatcher::Listing {
    AsyncEvent done;
    FolderListing result;
};

InotifyFolderWatcher::InotifyFolderWatcher(Clock& clock, QObject* parent)
    : InotifyFolderWatcher(clock, Options{}, parent) {}

InotifyFolderWatcher::InotifyFolderWatcher(Clock& clock, Options options, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_options(options)
    , m_workers(std::make_unique<DetachedWorkers>(*this, options.workers)) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcFolders) << "Folder changes go unnoticed: inotify is unavailable:" << strerror(errno);
        return;
    }
    // A walk that waits for a file system may outlive this watcher: the descriptor it adds
    // watches to stays open until the last such walk is over.
    m_fd = std::shared_ptr<const int>(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InotifyFolderWatcher::readEvents);
    // The mount table tells of each change as POLLPRI on its open descriptor; it is read again
    // on a worker.
    m_mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_mounts < 0) {
        qCWarning(lcFolders)
            << "Drives mounted on watched folders go unnoticed: the mount table is unavailable:"
            << strerror(errno);
        return;
    }
    m_mountNotifier = new QSocketNotifier(m_mounts, QSocketNotifier::Exception, this);
    connect(m_mountNotifier, &QSocketNotifier::activated, this, &InotifyFolderWatcher::mountsChanged);
    readMountTable();
}

InotifyFolderWatcher::~InotifyFolderWatcher() {
    // No outcome comes back from here on; walks still waiting end by themselves.
    m_workers.reset();
    for (Watch* watch : std::as_const(m_watches)) {
        watch->detach();
    }
    // Listings still waiting end without an answer.
    const auto listings = std::exchange(m_listings, {});
    for (const auto& listing : listings) {
        listing->done.set();
    }
    delete m_mountNotifier;
    if (m_mounts >= 0) {
        ::close(m_mounts);
    }
    delete m_notifier;
}

std::unique_ptr<FolderWatch> InotifyFolderWatcher::watch(const QString& path,
                                                         std::function<void()> activity) {
    if (!m_fd || !m_workers) {
        return nullptr;
    }
    auto watch = std::make_unique<Watch>(*this, path, std::move(activity));
    startWalk(*watch);
    return watch;
}

QCoro::Task<FolderListing> InotifyFolderWatcher::list(QString path) {
    if (!m_workers) {
        co_return FolderListing{};
    }
    const auto listing = std::make_shared<Listing>();
    const quint64 id = ++m_nextListing;
    m_listings.insert(id, listing);
    m_workers->run<FolderListing>([path] { return readFolderListing(path); },
                                  [this, id](FolderListing result) {
                                      if (const auto found = m_listings.take(id)) {
                                          found->result = std::move(result);
                                          found->done.set();
                                      }
                                  });
    co_await listing->done.wait();
    co_return std::move(listing->result);
}

void InotifyFolderWatcher::startWalk(Watch& watch) {
    if (!m_workers) {
        return;
    }
    const quint64 started = ++m_sequence;
    ++m_walksRunning;
    ++m_walkCount;
    watch.walkStarted();
    m_workers->run<WalkResult>(
        [fd = m_fd, path = watch.path()] { return folder_walk::walkAndWatch(*fd, path); },
        [this, id = watch.id(), started](WalkResult result) { walked(id, started, std::move(result)); });
}

void InotifyFolderWatcher::walked(quint64 id, quint64 started, WalkResult result) {
    --m_walksRunning;
    Watch* watch = m_watches.value(id);
    if (watch == nullptr) {
        // Its rule went meanwhile.
        releaseUnheld(result.added);
        trimJournal();
        return;
    }
    const bool again = watch->walkEnded();
    // A descriptor given back while the walk ran may be among the ones it was given.
    const bool outdated = started < m_removalsFrom ||
                          std::any_of(result.added.cbegin(), result.added.cend(), [&](int descriptor) {
                              return m_removedAt.value(descriptor, 0) > started;
                          });
    if (outdated) {
        releaseUnheld(result.added);
        startWalk(*watch);
        return;
    }
    watch->apply(std::move(result), started);
    if (again && m_watches.contains(id)) {
        watch->requestWalk();
    }
    trimJournal();
}

bool InotifyFolderWatcher::admits(int descriptor) const {
    return m_references.contains(descriptor) || !m_options.watchLimit ||
           m_references.size() < *m_options.watchLimit;
}

void InotifyFolderWatcher::hold(int descriptor) { ++m_references[descriptor]; }

void InotifyFolderWatcher::release(int descriptor) {
    const auto found = m_references.find(descriptor);
    if (found == m_references.end() || --*found > 0) {
        return;
    }
    m_references.erase(found);
    ::inotify_rm_watch(*m_fd, descriptor);
    noteRemoved(descriptor);
}

void InotifyFolderWatcher::releaseUnheld(const QSet<int>& added) {
    for (const int descriptor : added) {
        if (!m_references.contains(descriptor)) {
            ::inotify_rm_watch(*m_fd, descriptor);
            noteRemoved(descriptor);
        }
    }
}

void InotifyFolderWatcher::noteRemoved(int descriptor) {
    if (m_walksRunning > 0) {
        m_removedAt.insert(descriptor, ++m_sequence);
        if (static_cast<std::size_t>(m_removedAt.size()) > kJournalLimit) {
            m_removedAt.clear();
            m_removalsFrom = m_sequence;
        }
    }
    // A watch given back lets one that the bound refused try again.
    for (qsizetype i = 0; i < m_limited.size(); ++i) {
        if (Watch* watch = m_watches.value(m_limited[i])) {
            m_limited.removeAt(i);
            watch->requestWalk();
            return;
        }
    }
}

void InotifyFolderWatcher::route(Watch& watch, bool on) {
    const auto lookups = watch.lookups();
    for (auto it = lookups.cbegin(); it != lookups.cend(); ++it) {
        for (const QString& name : it.value()) {
            if (on) {
                m_lookupRoutes[it.key()][name].append(&watch);
                continue;
            }
            auto byName = m_lookupRoutes.find(it.key());
            if (byName == m_lookupRoutes.end()) {
                continue;
            }
            if (auto watches = byName->find(name); watches != byName->end()) {
                watches->removeOne(&watch);
                if (watches->isEmpty()) {
                    byName->erase(watches);
                }
            }
            if (byName->isEmpty()) {
                m_lookupRoutes.erase(byName);
            }
        }
    }
    if (const int descriptor = watch.descriptor(); descriptor >= 0) {
        if (on) {
            m_folderRoutes[descriptor].append(&watch);
        } else if (auto found = m_folderRoutes.find(descriptor); found != m_folderRoutes.end()) {
            found->removeOne(&watch);
            if (found->isEmpty()) {
                m_folderRoutes.erase(found);
            }
        }
    }
}

void InotifyFolderWatcher::readEvents() {
    alignas(inotify_event) std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t length = ::read(*m_fd, buffer.data(), buffer.size());
        if (length <= 0) {
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const QString name = event->len == 0 ? QString() : QFile::decodeName(event->name);
            ++m_sequence;
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                // Every walk running missed some too.
                m_journal.clear();
                m_journalFrom = m_sequence;
                const QList<Watch*> watches = m_watches.values();
                for (Watch* watch : watches) {
                    if (m_watches.contains(watch->id())) {
                        watch->overflowed();
                    }
                }
                continue;
            }
            if (m_walksRunning > 0) {
                m_journal.push_back({m_sequence, event->wd, event->mask, name});
                if (m_journal.size() > kJournalLimit) {
                    m_journal.pop_front();
                    m_journalFrom = m_journal.front().sequence;
                }
            }
            dispatch(event->wd, event->mask, name);
        }
    }
}

void InotifyFolderWatcher::dispatch(int descriptor, uint32_t mask, const QString& name) {
    // Only the watches this event concerns: a busy folder above many watched ones costs one look.
    QList<Watch*> watches = m_folderRoutes.value(descriptor);
    if (const auto byName = m_lookupRoutes.constFind(descriptor); byName != m_lookupRoutes.cend()) {
        if (name.isEmpty()) {
            for (const QList<Watch*>& each : *byName) {
                watches += each;
            }
        } else {
            watches += byName->value(name);
        }
    }
    QList<quint64> ids;
    for (Watch* watch : std::as_const(watches)) {
        if (!ids.contains(watch->id())) {
            ids.append(watch->id());
        }
    }
    if ((mask & IN_IGNORED) != 0) {
        // The kernel dropped the descriptor (its folder went): nobody may remove it again.
        if (m_references.remove(descriptor)) {
            noteRemoved(descriptor);
        }
        for (const quint64 id : std::as_const(ids)) {
            if (Watch* watch = m_watches.value(id)) {
                watch->ended(descriptor);
            }
        }
        return;
    }
    // A handler may end other watches' descriptors: each is asked afresh.
    for (const quint64 id : std::as_const(ids)) {
        if (Watch* watch = m_watches.value(id)) {
            watch->handle(descriptor, mask, name);
        }
    }
}

void InotifyFolderWatcher::trimJournal() {
    if (m_walksRunning == 0) {
        m_journal.clear();
        m_removedAt.clear();
        m_journalFrom = 0;
        m_removalsFrom = 0;
    }
}

void InotifyFolderWatcher::mountsChanged() {
    if (m_readingMounts) {
        m_readMountsAgain = true;
        return;
    }
    readMountTable();
}

void InotifyFolderWatcher::readMountTable() {
    if (!m_workers) {
        return;
    }
    m_readingMounts = true;
    m_workers->run<std::optional<QHash<QByteArray, QString>>>(
        [] { return folder_walk::mountTable(); },
        [this](std::optional<QHash<QByteArray, QString>> table) {
            m_readingMounts = false;
            ++m_mountTableReads;
            if (table) {
                mountTableRead(std::move(*table));
            } else {
                // Unknown: every path may have changed.
                m_mountTableKnown = false;
                const QList<Watch*> watches = m_watches.values();
                for (Watch* watch : watches) {
                    watch->requestWalk();
                }
            }
            if (std::exchange(m_readMountsAgain, false)) {
                readMountTable();
            }
        });
}

void InotifyFolderWatcher::mountTableRead(QHash<QByteArray, QString> table) {
    const bool known = std::exchange(m_mountTableKnown, true);
    // Mount points that came or went (a mount over another is one that came).
    QSet<QString> changed;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!m_mountTable.contains(it.key())) {
            changed.insert(it.value());
        }
    }
    for (auto it = m_mountTable.cbegin(); it != m_mountTable.cend(); ++it) {
        if (!table.contains(it.key())) {
            changed.insert(it.value());
        }
    }
    m_mountTable = std::move(table);
    if (known && changed.isEmpty()) {
        return;
    }
    const QList<Watch*> watches = m_watches.values();
    for (Watch* watch : watches) {
        if (m_watches.contains(watch->id()) && (!known || watch->crosses(changed))) {
            watch->requestWalk();
        }
    }
}

} // namespace mivo
