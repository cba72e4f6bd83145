#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <sys/inotify.h>
#include <sys/types.h>
#include <utility>

/// The worker side of `InotifyFolderWatcher`: walking a path as the kernel does and watching the
/// way, and reading the mount table. Every call here may wait for as long as a file system on the
/// way does not answer; none of them is made on the main thread.
namespace mivo::folder_walk {

// One mask for every watch: inotify keeps one mask per inode and descriptor, and a folder on
// the way to one watched folder may itself be a watched folder.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                           IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
constexpr uint32_t kItemEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

/// A directory: its device and inode, and the mount it was reached through (a card mounted where
/// another was is another folder, whatever numbers its file system gives out).
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    quint64 mount = 0;

    friend bool operator==(const Identity&, const Identity&) = default;
};

/// The way to the folder a path names now.
struct Way {
    /// Each folder looked into on the way, links resolved, with the name looked up in it.
    QList<std::pair<QString, QString>> lookups;
    /// The directory the path names, links resolved; empty when there is none.
    QString folder;
    std::optional<Identity> identity;

    friend bool operator==(const Way&, const Way&) = default;
};

/// One walk's outcome: the way, and the descriptors it was given on it.
struct WalkResult {
    Way way;
    /// For each lookup of the way, in order: its folder's descriptor (-1 when none) and why none.
    QList<std::pair<int, int>> lookupDescriptors;
    int folderDescriptor = -1;
    int folderError = 0;
    /// Every descriptor the walk was given, kept or not.
    QSet<int> added;
};

QString childOf(const QString& folder, const QString& name);

/// Walks `path` (absolute) one name at a time, reading links itself, as the kernel does: each
/// folder it looks into is one whose entries can change what the path names.
Way walk(const QString& path);

/// Watches every folder on the way to `path` and the folder it names on the inotify descriptor
/// `fd`, until a walk made while they are watched takes the same way: a change from then on
/// comes as an event.
WalkResult walkAndWatch(int fd, const QString& path);

/// The mount points of this process's mount table, each under its mount id, parent, device and
/// root (a mount id is given out again to the next mount, maybe at the same point); none when it
/// cannot be read.
std::optional<QHash<QByteArray, QString>> mountTable();

} // namespace mivo::folder_walk
