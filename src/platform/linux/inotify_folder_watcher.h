#pragma once

#include "platform/folder_watcher.h"

#include <QHash>
#include <QObject>

class QSocketNotifier;

namespace mivo {

class Clock;

/// Folders watched with inotify on one descriptor read on the main thread: items created,
/// deleted or moved in or out, and the folder itself deleted or moved away. The first event
/// is announced at once, later ones at most every 0.2 s. A folder that is missing, or goes, is
/// followed by watching its nearest existing parent, and the next one down as each folder on
/// the way is made, until a directory of its name is there; the watch then moves to it and
/// announces it. Listings run on the thread pool.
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

    Clock& m_clock;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    // Several watches can share a descriptor: inotify gives one per inode.
    QMultiHash<int, Watch*> m_byDescriptor;
};

} // namespace mivo
