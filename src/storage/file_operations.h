#pragma once

#include "platform/file_access.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace mivo {

// The storage's file primitives over POSIX calls, so that every failure carries its errno and
// the stage it happened in (StorageFileError). Paths are absolute local paths. They block:
// call them on a worker thread, never on the main thread.

struct FileAttributes {
    QDateTime modifiedAt; // UTC
    /// The last change of the entry itself (its contents, name or times); unlike the
    /// modification time it cannot be set back. UTC.
    QDateTime statusChangedAt;
    qint64 size = 0;
    bool isRegularFile = false;
    bool isFolder = false;
    /// Only ever true for attributes read without following a link (entryAttributes).
    bool isSymbolicLink = false;
    /// Together they name the item on disk, whatever path leads to it.
    quint64 device = 0;
    quint64 inode = 0;

    bool isSameItem(const FileAttributes& other) const {
        return device == other.device && inode == other.inode;
    }
};

/// One state of a file: the item it is, its size and its times to the nanosecond. A write in
/// place gives a new modification time unless that time is set back, and every change,
/// setting it back included, a new status-change time.
struct FileVersion {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 statusChangedNs = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

/// The version of the file at `path`, following a symbolic link; nothing when it cannot be read.
std::optional<FileVersion> readFileVersion(const QString& path);

/// A file that takes the place of `destination` whole or not at all, written as it is made: a
/// hidden temporary file beside it (as writeFileAtomically makes), created with `access`,
/// which commit() flushes to disk and renames over `destination`, flushing the folder. Left
/// uncommitted, it is removed. Throws StorageFileError.
class StagedFile final {
public:
    StagedFile(const QString& destination, FileAccess access);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    /// Appends `bytes` (writeTemporaryFile).
    void write(QByteArrayView bytes);
    /// The temporary file, for reading back what was written before it is put in place.
    const QString& path() const { return m_temporary; }
    /// Puts the file in place and returns its version, read from the file itself (never from
    /// one put at `destination` since). Its modification time is set a nanosecond before the
    /// time its last write gave it, so that any later write, one in the same tick of the file
    /// system's clock too, gives it another.
    FileVersion commit();

private:
    QString m_destination;
    QString m_temporary;
    int m_fd = -1;
};

/// Whether anything exists at `path`, following a symbolic link.
bool fileExists(const QString& path);
/// Follows a symbolic link. Throws StorageFileError (readAttributes).
FileAttributes readFileAttributes(const QString& path);
/// Does not follow a symbolic link; nothing when the entry cannot be read.
std::optional<FileAttributes> entryAttributes(const QString& path);
/// Throws StorageFileError (read).
QByteArray readWholeFile(const QString& path);
/// Reads the regular file at `path` (following a link) whole without waiting on anything else:
/// it is opened without blocking and judged on the open descriptor, so nothing can take its
/// place between the check and the read. Refused (RefusedFileError) when it is no regular file
/// or holds more than `limit` bytes, also when it grows past them while read: at most `limit`
/// + 1 bytes are ever read. Throws StorageFileError (read).
QByteArray readRegularFile(const QString& path, qint64 limit);
/// Hands the file's bytes to `block` in order, in blocks of `blockSize` bytes (the last one
/// shorter), through one buffer of that size: for reading a large file once without holding it.
/// What is no regular file is refused as readRegularFile does (RefusedFileError). Throws
/// StorageFileError (read).
void readFileInBlocks(const QString& path, qsizetype blockSize,
                      const std::function<void(QByteArrayView)>& block);
/// Creates the folder and any missing parents (each one made here with `access`); an existing
/// folder is fine and keeps its mode, an existing file in its place is not. Throws
/// StorageFileError (createFolder).
void createFolders(const QString& path, FileAccess access = FileAccess::usual);
/// The names in a folder, hidden ones included, without "." and "..", sorted by name.
/// Throws StorageFileError (listFolder).
QStringList listFolder(const QString& path);
/// Moves a file; fails when something already stands at `destination`. Throws
/// StorageFileError (move).
void moveFile(const QString& source, const QString& destination);
/// Removes a file, or an empty folder. Throws StorageFileError (remove).
void removeEntry(const QString& path);
/// Makes one folder with `access`; its parent must exist, and anything standing at `path`, a
/// dangling link included, is EEXIST. Throws StorageFileError (createFolder).
void createFolder(const QString& path, FileAccess access = FileAccess::usual);
/// Creates an empty file with `access`; anything standing at `path`, a dangling link included,
/// is EEXIST, so nothing is ever replaced. Throws StorageFileError (createFile).
void createEmptyFile(const QString& path, FileAccess access = FileAccess::usual);
/// Removes whatever stands at `path`: a file, a link (never what it points to) or a folder with
/// everything in it, following no link on the way down. An entry that cannot be removed does
/// not stop the rest; the first failure is thrown at the end: StorageFileError (remove).
void removeTree(const QString& path);
/// Whether `item` is the folder `folder` or lies anywhere below it, judged by device and inode
/// while walking up from `item` (a path leading through a link is judged where it leads).
/// Throws StorageFileError (compareFolders) when a folder on the way cannot be read.
bool folderContainsOrIs(const QString& folder, const QString& item);
/// Copies a file to a new name, keeping its modification time; fails when something already
/// stands at `destination`. The copy appears whole or not at all, created with `access`.
/// Throws StorageFileError.
void copyFile(const QString& source, const QString& destination, FileAccess access = FileAccess::usual);
/// As copyFile, replacing whatever stands at `destination`.
void copyFileOver(const QString& source, const QString& destination, FileAccess access = FileAccess::usual);
/// As copyFile and copyFileOver, but the new name is a hard link where the file system allows
/// one (to the file a symbolic link at `source` leads to, never to the link; it shares the
/// source's mode; `access` holds for a copy made in its place). Only for files that are never
/// written in place (backups: everything here replaces a file whole), since a write into one
/// name would change the other; never for a file that others may edit, such as the rules file,
/// unless it is replaced whole right after (RulesFileBackup::link).
void linkFile(const QString& source, const QString& destination, FileAccess access = FileAccess::usual);
void linkFileOver(const QString& source, const QString& destination, FileAccess access = FileAccess::usual);
/// Writes `bytes` to `destination` so that a reader (or the next start after a crash or power
/// loss) finds either the whole old file or the whole new one: a temporary file in the same
/// folder, flushed to disk, renamed over the destination, and the folder flushed. On failure
/// the temporary file is removed and the error names the stage. `modifiedAt`, when given,
/// becomes the new file's modification time; `access` holds from the file's creation on.
/// Throws StorageFileError.
void writeFileAtomically(const QString& destination, const QByteArray& bytes,
                         std::optional<QDateTime> modifiedAt = std::nullopt,
                         FileAccess access = FileAccess::usual);
/// Whether `name` is one of the temporary files `writeFileAtomically` and `copyFile` make
/// (".<name>.<8 hex digits>.tmp").
bool isAtomicWriteTemporaryName(const QString& name);
/// Whether `name` is one of those temporary files for a destination named `destinationName`
/// (".<destinationName>.<8 hex digits>.tmp"), in the destination's folder.
bool isAtomicWriteTemporaryNameFor(const QString& name, const QString& destinationName);
/// Reads the regular file at `path`, which must still be the item `expected` names (device and
/// inode): a link is not followed and a FIFO or device is not waited on (ELOOP, or ESTALE for an
/// item of another kind or another inode; stage open). Reads at most `limit` bytes in chunks,
/// asking `cancelled` before each one (CancellationError). Throws StorageFileError (open, read).
QByteArray readExpectedFile(const QString& path, const FileAttributes& expected, qint64 limit,
                            const std::function<bool()>& cancelled);
/// Appends `bytes` to the existing file at `path` (never created, never through a link) and
/// flushes it to disk. Empty bytes write nothing but still flush. Throws StorageFileError
/// (open, write, syncTemporaryFile).
void appendToFile(const QString& path, const QByteArray& bytes);
/// Creates the new file `path` (nothing may stand there) holding `bytes`, flushed to disk, with
/// the mode and, where the user may give it, the owner of `like`; the mode holds before any
/// byte is written. Removed again on failure. Throws StorageFileError.
void writeNewFileLike(const QString& path, const QByteArray& bytes, const QString& like);
/// Renames `source` over `destination` (replacing whatever is there) and flushes the folder.
/// Both must be in the same folder. Throws StorageFileError (replace, syncFolder).
void replaceFile(const QString& source, const QString& destination);

} // namespace mivo
