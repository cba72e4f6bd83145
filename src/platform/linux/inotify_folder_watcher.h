#pragma once

#include "platform/folder_watcher.h"

#include <QHash>
#include <QList>
#include <QObject>

class QSocketNotifier;

namespace mivo {

class Clock;

/// Folders watched with inotify on one descriptor read on the main thread: items created,
/// deleted or moved in or out, and the folder itself deleted, moved away or made readable. The
/// first event is announced at once, later ones at most every 0.2 s.
///
/// A watch follows its path, not the folder first found there: every folder looked into on
/// the way to it is watched for the one entry that leads on (links read by hand, so that the
/// folder holding each link is among them), and the whole way is walked again when one of
/// those entries is made, removed, renamed or changes its permissions, when a folder on the
/// way goes, and when the kernel's mount table changes (`/proc/self/mountinfo`, whose change
/// comes as an exceptional condition on its descriptor). A path without a directory, or with
/// one that cannot be read, is so followed until one is there that can. Listings run on the
/// thread pool.
class InotifyFolderWatcher final : public QObject, public FolderWatcher {
    Q_OBJECT
public:
    explicit InotifyFolderWatcher(Clock& clock, QObject* parent = nullptr);
    ~InotifyFolderWatcher() override;

    std::unique_ptr<FolderWatch> watch(const QString& path, std::function<void()> activity) override;
    QCoro::Task<std::optional<QList<FolderEntry>>> list(QString path) override;

private:
    class Watch;
    friend class Watch;

    /// The descriptor now watching `path` for `watch`; -1, with the cause in `error`, when none.
    int addWatch(const QString& path, Watch* watch, int* error = nullptr);
    void dropWatch(int descriptor, Watch* watch);
    void readEvents();
    /// Every watch walks its path again: a mount or unmount may have changed what it names.
    void mountsChanged();

    Clock& m_clock;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    int m_mounts = -1;
    QSocketNotifier* m_mountNotifier = nullptr;
    // Several watches can share a descriptor: inotify gives one per inode.
    QMultiHash<int, Watch*> m_byDescriptor;
    QList<Watch*> m_watches;
};

} // namespace mivo
