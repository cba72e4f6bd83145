#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mivo {

/// One direct item of a folder: a directory or a regular file (symbolic links, sockets and
/// devices are never listed, nor names that begin with ".").
struct FolderEntry {
    QString name;
    bool isDirectory = false;
    /// Seconds since 2001-01-01 00:00:00 UTC.
    std::optional<double> modificationTime;
    /// Bytes; none for directories.
    std::optional<qint64> size;
    /// "device:inode": the same while the item is renamed or moved within its file system.
    QString resourceIdentifier;

    friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

/// What a watch found at its path the last time its file system answered.
enum class FolderPresence {
    /// Not known yet, or no more: the file system on the way has not answered for a while (a
    /// network share gone with the network). Told again once it answers.
    unanswered,
    /// No directory at the path.
    missing,
    /// A directory, watched.
    watched,
    /// A directory that cannot be read (its permissions), followed until it can.
    unreadable,
    /// A directory that cannot be watched, or a folder on the way to it: the system's bound on
    /// watches (`fs.inotify.max_user_watches`) is reached. Tried again when a watch is given back,
    /// at the next change on the way, and when asked (`FolderWatch::retry`).
    unwatchable,
};

/// A running watch of one folder; ends when destroyed.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;

    /// Unanswered until the first look at the path is done.
    FolderPresence presence() const { return m_presence; }
    /// Looks at the path again now (a watch that could not be added may be there now).
    virtual void retry() = 0;

    /// How often the folder went away (deleted or moved) since the watch started: a folder at
    /// the path afterwards is another one, even where the file system gave it the old inode.
    quint64 departures() const { return m_departures; }
    /// How often another folder took the path's place while the one before stayed where it was
    /// (a drive mounted over the path or a folder on it, a link on the path made to name
    /// another folder): the items of the one now there were not added, they were there before.
    quint64 replacements() const { return m_replacements; }

protected:
    FolderPresence m_presence = FolderPresence::unanswered;
    quint64 m_departures = 0;
    quint64 m_replacements = 0;
};

/// One look into a folder: what stands at the path and what it holds.
struct FolderListing {
    /// "device:inode" of the directory at the path (links followed); none when there is none.
    std::optional<QString> identifier;
    /// Its direct items; none when it cannot be listed (or there is none).
    std::optional<QList<FolderEntry>> entries;
};

/// Watches folders for items added, removed or renamed in them, and lists them. Main thread;
/// nothing it does on that thread waits for a file system.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    /// Calls `activity` on the main thread when direct items of the directory `path` change,
    /// or the directory itself goes or comes (back) at that path, or another one takes its
    /// place, or it becomes readable or unreadable: the path is watched, not the folder that
    /// was there, through links retargeted, folders above renamed and drives mounted or
    /// unmounted anywhere on it. A path without a directory, now or later, is followed until
    /// one is there, however many folders above it are missing too. None when the watch
    /// cannot start. `activity` is also called when the watch's presence, departures or
    /// replacements change; the path is looked at after `watch` returns, never during it.
    virtual std::unique_ptr<FolderWatch> watch(const QString& path, std::function<void()> activity) = 0;

    /// The identifier of the directory `path` and its direct items, in listing order. Items
    /// whose attributes cannot be read are left out. Never blocks the main thread; a file system
    /// that does not answer leaves the task waiting until it does.
    virtual QCoro::Task<FolderListing> list(QString path) = 0;
};

/// "device:inode" of the item at `path` (links followed); none when there is none.
std::optional<QString> fileIdentifier(const QString& path);

/// Lists `path` now, blocking: the items of `FolderWatcher::list`. Any thread.
std::optional<QList<FolderEntry>> listFolderEntries(const QString& path);

/// Looks into `path` now, blocking: what `FolderWatcher::list` gives. Any thread.
FolderListing readFolderListing(const QString& path);

} // namespace mivo
