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

/// A running watch of one folder; ends when destroyed.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;

    /// How often the folder went away (deleted or moved) since the watch started: a folder at
    /// the path afterwards is another one, even where the file system gave it the old inode.
    quint64 departures() const { return m_departures; }
    /// How often another folder took the path's place while the one before stayed where it was
    /// (a drive mounted over the path or a folder on it, a link on the path made to name
    /// another folder): the items of the one now there were not added, they were there before.
    quint64 replacements() const { return m_replacements; }

protected:
    quint64 m_departures = 0;
    quint64 m_replacements = 0;
};

/// Watches folders for items added, removed or renamed in them, and lists them. Main thread.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    /// Calls `activity` on the main thread when direct items of the directory `path` change,
    /// or the directory itself goes or comes (back) at that path, or another one takes its
    /// place, or it becomes readable or unreadable: the path is watched, not the folder that
    /// was there, through links retargeted, folders above renamed and drives mounted or
    /// unmounted anywhere on it. A path without a directory, now or later, is followed until
    /// one is there, however many folders above it are missing too. None when the watch
    /// cannot start.
    virtual std::unique_ptr<FolderWatch> watch(const QString& path, std::function<void()> activity) = 0;

    /// The direct items of the directory `path`, in listing order; none when it cannot be
    /// listed (missing, unreadable, not a directory). Items whose attributes cannot be read
    /// are left out. Never blocks the main thread.
    virtual QCoro::Task<std::optional<QList<FolderEntry>>> list(QString path) = 0;
};

/// "device:inode" of the item at `path` (links followed); none when there is none.
std::optional<QString> fileIdentifier(const QString& path);

/// Lists `path` now, blocking: what `FolderWatcher::list` gives. Any thread.
std::optional<QList<FolderEntry>> listFolderEntries(const QString& path);

} // namespace mivo
