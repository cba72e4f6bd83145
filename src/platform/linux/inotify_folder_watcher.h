#pragma once

#include "platform/clock.h"
#include "platform/folder_watcher.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <chrono>
#include <deque>
#include <memory>

class QSocketNotifier;

namespace mivo {

class DetachedWorkers;
namespace folder_walk {
struct WalkResult;
}

/// Folders watched with inotify on one descriptor read on the main thread: items created,
/// deleted or moved in or out, and the folder itself deleted, moved away or made readable. The
/// first event is announced at once, later ones at most every 0.2 s.
///
/// A watch follows its path, not the folder first found there: every folder looked into on
/// the way to it is watched for the one entry that leads on (links read by hand, so that the
/// folder holding each link is among them), and the way is walked again when one of those
/// entries is made, removed, renamed or changes its permissions, when a folder on the way goes,
/// and when a mount point on the way comes or goes (`/proc/self/mountinfo`, whose change comes as
/// an exceptional condition on its descriptor, read again and compared with the last). A path
/// without a directory, or with one that cannot be read, is so followed until one is there that
/// can.
///
/// Everything that looks up a path (the walks, adding watches, listings, the mount table) runs
/// on workers of its own (`DetachedWorkers`), so that a file system that stops answering holds
/// up only the watches whose paths cross it: each says so after `Options::unansweredAfter` and
/// is walked again once the file system answers. One path has at most one walk running and one
/// waiting. The main thread keeps the watches' state, and takes each walk's outcome in order with
/// the events that came while it ran.
class InotifyFolderWatcher final : public QObject, public FolderWatcher {
    Q_OBJECT
public:
    struct Options {
        /// The most folders watched at once; past it a folder is one the system's bound refuses.
        /// None: the system's bound alone.
        std::optional<int> watchLimit;
        /// How long a walk may wait for its file system before its watch says it does not answer.
        Clock::Duration unansweredAfter = std::chrono::seconds(1);
        /// Walks and listings at once, each of a path whose file system may not answer.
        int workers = 64;
    };

    explicit InotifyFolderWatcher(Clock& clock, QObject* parent = nullptr);
    InotifyFolderWatcher(Clock& clock, Options options, QObject* parent = nullptr);
    ~InotifyFolderWatcher() override;

    std::unique_ptr<FolderWatch> watch(const QString& path, std::function<void()> activity) override;
    QCoro::Task<FolderListing> list(QString path) override;

    /// Distinct folders watched now.
    int watchedFolderCount() const { return static_cast<int>(m_references.size()); }
    /// Walks started so far, and readings of the mount table taken.
    quint64 walkCount() const { return m_walkCount; }
    quint64 mountTableReads() const { return m_mountTableReads; }
    /// Whether a walk, a listing or a reading of the mount table runs.
    bool isBusy() const { return m_walksRunning > 0 || m_readingMounts || !m_listings.isEmpty(); }

private:
    class Watch;
    friend class Watch;
    using WalkResult = folder_walk::WalkResult;
    struct Listing;
    struct JournalEntry {
        quint64 sequence;
        int descriptor;
        uint32_t mask;
        QString name;
    };

    void startWalk(Watch& watch);
    void walked(quint64 id, quint64 started, WalkResult result);
    /// Whether `watch` may hold `descriptor`: under the bound, or already held by another.
    bool admits(int descriptor) const;
    void hold(int descriptor);
    void release(int descriptor);
    /// Gives back the descriptors of `added` that nobody holds.
    void releaseUnheld(const QSet<int>& added);
    void noteRemoved(int descriptor);
    void route(Watch& watch, bool on);
    void readEvents();
    void dispatch(int descriptor, uint32_t mask, const QString& name);
    void mountsChanged();
    void readMountTable();
    void mountTableRead(QHash<QByteArray, QString> table);
    void trimJournal();

    Clock& m_clock;
    Options m_options;
    std::shared_ptr<const int> m_fd;
    QSocketNotifier* m_notifier = nullptr;
    int m_mounts = -1;
    QSocketNotifier* m_mountNotifier = nullptr;
    std::unique_ptr<DetachedWorkers> m_workers;

    QHash<quint64, Watch*> m_watches;
    quint64 m_nextId = 0;
    /// How many watches hold each descriptor: inotify gives one per inode.
    QHash<int, int> m_references;
    /// Where events go: the watches whose folder a descriptor is, and those that look up a name
    /// in it.
    QHash<int, QList<Watch*>> m_folderRoutes;
    QHash<int, QHash<QString, QList<Watch*>>> m_lookupRoutes;
    /// Watches that the bound refused, oldest first: each descriptor given back lets one try again.
    QList<quint64> m_limited;

    /// One count for events read, descriptors removed and walks started, so that a walk's outcome
    /// is weighed against what happened while it ran.
    quint64 m_sequence = 0;
    int m_walksRunning = 0;
    quint64 m_walkCount = 0;
    /// Events read while walks run, for the descriptors their outcomes bring; what fell off the
    /// front was read before `m_journalFrom`.
    std::deque<JournalEntry> m_journal;
    quint64 m_journalFrom = 0;
    /// Descriptors removed while walks run: an outcome that holds one of them is out of date.
    QHash<int, quint64> m_removedAt;
    quint64 m_removalsFrom = 0;

    QHash<QByteArray, QString> m_mountTable;
    bool m_mountTableKnown = false;
    quint64 m_mountTableReads = 0;
    bool m_readingMounts = false;
    bool m_readMountsAgain = false;

    QHash<quint64, std::shared_ptr<Listing>> m_listings;
    quint64 m_nextListing = 0;
};

} // namespace mivo
