#include "storage/file_operations.h"

#include "model/json/large_pages.h"
#include "model/json/parallel_runs.h"
#include "storage/storage_file_error.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace mivo {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

/// Closes on every path out of a function.
class FileDescriptor final {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    /// Returns the errno of a failed close, 0 on success.
    int close() {
        if (m_fd < 0) {
            return 0;
        }
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

QDateTime dateTimeFrom(const struct timespec& time) {
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000, Qt::UTC);
}

FileAttributes attributesFrom(const struct stat& status) {
    FileAttributes attributes;
    attributes.modifiedAt = dateTimeFrom(status.st_mtim);
    attributes.statusChangedAt = dateTimeFrom(status.st_ctim);
    attributes.size = qint64(status.st_size);
    attributes.isRegularFile = S_ISREG(status.st_mode);
    attributes.isFolder = S_ISDIR(status.st_mode);
    attributes.isSymbolicLink = S_ISLNK(status.st_mode);
    attributes.device = quint64(status.st_dev);
    attributes.inode = quint64(status.st_ino);
    return attributes;
}

int writeAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

void syncFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    FileDescriptor fd(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid() || ::fsync(fd.get()) != 0) {
        throw StorageFileError(StorageFileOperation::syncFolder, path, errno);
    }
}

/// A hidden file beside `destination` that no listing of the storage matches.
QString temporaryPathFor(const QString& destination) {
    const QFileInfo info(destination);
    return info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.') +
           QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper() + QLatin1String(".tmp");
}

/// How filling a file ended: errno 0, or the failed operation and its errno.
struct FillResult {
    StorageFileOperation operation = StorageFileOperation::writeTemporaryFile;
    int errorNumber = 0;
};

/// Fills a new temporary file beside `destination` with `fill` (given the open file) and
/// flushes it; returns its path. Removes it again on failure.
template <typename Fill>
QString writeTemporaryFileWith(const QString& destination, Fill&& fill,
                               const std::optional<QDateTime>& modifiedAt, FileAccess access) {
    const QString temporary = temporaryPathFor(destination);
    const QByteArray temporaryName = encoded(temporary);
    FileDescriptor fd(
        ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode(access)));
    if (!fd.isValid()) {
        throw StorageFileError(StorageFileOperation::createTemporaryFile, destination, errno);
    }
    const auto fail = [&](StorageFileOperation operation, int errorNumber) {
        fd.close();
        ::unlink(temporaryName.constData());
        throw StorageFileError(operation, destination, errorNumber);
    };
    if (const FillResult filled = fill(fd.get()); filled.errorNumber != 0) {
        fail(filled.operation, filled.errorNumber);
    }
    if (modifiedAt) {
        const qint64 ms = modifiedAt->toMSecsSinceEpoch();
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
        times[1].tv_nsec = long(((ms % 1000) + 1000) % 1000) * 1'000'000;
        if (::futimens(fd.get(), times) != 0) {
            fail(StorageFileOperation::writeTemporaryFile, errno);
        }
    }
    if (::fsync(fd.get()) != 0) {
        fail(StorageFileOperation::syncTemporaryFile, errno);
    }
    if (const int error = fd.close()) {
        fail(StorageFileOperation::syncTemporaryFile, error);
    }
    return temporary;
}

/// Writes and flushes `bytes` into a new temporary file beside `destination`; returns its
/// path. Removes it again on failure.
QString writeTemporaryFile(const QString& destination, const QByteArray& bytes,
                           const std::optional<QDateTime>& modifiedAt,
                           FileAccess access = FileAccess::usual) {
    return writeTemporaryFileWith(
        destination,
        [&](int fd) {
            return FillResult{StorageFileOperation::writeTemporaryFile, writeAll(fd, bytes)};
        },
        modifiedAt, access);
}

/// Copies the rest of `source` into `destination` inside the kernel where it can
/// (copy_file_range: the bytes never pass through this process, and a file system that shares
/// extents shares them), else through a buffer.
FillResult copyContents(int source, int destination) {
    bool inKernel = true;
    for (;;) {
        if (inKernel) {
            const ssize_t copied =
                ::copy_file_range(source, nullptr, destination, nullptr, size_t(1) << 30, 0);
            if (copied > 0) {
                continue;
            }
            if (copied == 0) {
                return {};
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
                errno != EPERM) {
                return {StorageFileOperation::writeTemporaryFile, errno};
            }
            // Both offsets moved on with whatever was copied: the buffer goes on from there.
            inKernel = false;
        }
        char buffer[65536];
        const ssize_t count = ::read(source, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {StorageFileOperation::read, errno};
        }
        if (count == 0) {
            return {};
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::write(destination, buffer + written, size_t(count - written));
            if (step < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return {StorageFileOperation::writeTemporaryFile, errno};
            }
            written += step;
        }
    }
}

/// A flushed copy of `source` under a new temporary name beside `destination`, with its
/// modification time.
QString temporaryCopyOf(const QString& source, const QString& destination, FileAccess access) {
    const FileAttributes attributes = readFileAttributes(source);
    FileDescriptor from(::open(encoded(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!from.isValid()) {
        throw StorageFileError(StorageFileOperation::read, source, errno);
    }
    return writeTemporaryFileWith(
        destination, [&](int fd) { return copyContents(from.get(), fd); }, attributes.modifiedAt, access);
}

/// Another name for `source` beside `destination`: a hard link, or a copy where the file
/// system has none (another file system, no links at all, a link limit).
QString temporaryLinkTo(const QString& source, const QString& destination, FileAccess access) {
    const QString temporary = temporaryPathFor(destination);
    // A link() of a symbolic link would name the link itself, whose content changes with what it
    // leads to.
    if (::linkat(AT_FDCWD, encoded(source).constData(), AT_FDCWD, encoded(temporary).constData(),
                 AT_SYMLINK_FOLLOW) == 0) {
        return temporary;
    }
    return temporaryCopyOf(source, destination, access);
}

/// Puts the finished `temporary` in place over `destination` (replaceFile); removes it when
/// that fails.
void renameIntoPlace(const QString& temporary, const QString& destination) {
    try {
        replaceFile(temporary, destination);
    } catch (const StorageFileError&) {
        // Gone already when only the folder's flush failed.
        ::unlink(encoded(temporary).constData());
        throw;
    }
}

qint64 nanoseconds(const struct timespec& time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

FileVersion versionFrom(const struct stat& status) {
    return {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

} // namespace

std::optional<FileVersion> readFileVersion(const QString& path) {
    struct stat status;
    if (::stat(encoded(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return versionFrom(status);
}

StagedFile::StagedFile(const QString& destination, FileAccess access)
    : m_destination(destination)
    , m_temporary(temporaryPathFor(destination)) {
    m_fd = ::open(encoded(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  newFileMode(access));
    if (m_fd < 0) {
        throw StorageFileError(StorageFileOperation::createTemporaryFile, destination, errno);
    }
}

StagedFile::~StagedFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(encoded(m_temporary).constData());
    }
}

void StagedFile::write(QByteArrayView bytes) {
    if (const int error = writeAll(m_fd, bytes)) {
        throw StorageFileError(StorageFileOperation::writeTemporaryFile, m_destination, error);
    }
}

FileVersion StagedFile::commit() {
    struct stat status;
    if (::fstat(m_fd, &status) != 0) {
        throw StorageFileError(StorageFileOperation::writeTemporaryFile, m_destination, errno);
    }
    // A later write gets a time of the file system's clock no earlier than the last one's.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = status.st_mtim;
    if (times[1].tv_nsec > 0) {
        --times[1].tv_nsec;
    } else {
        --times[1].tv_sec;
        times[1].tv_nsec = 999'999'999;
    }
    if (::futimens(m_fd, times) != 0) {
        throw StorageFileError(StorageFileOperation::writeTemporaryFile, m_destination, errno);
    }
    if (::fsync(m_fd) != 0) {
        throw StorageFileError(StorageFileOperation::syncTemporaryFile, m_destination, errno);
    }
    // Kept open past the rename, which removes the temporary file itself when it fails.
    const FileDescriptor placed(std::exchange(m_fd, -1));
    renameIntoPlace(m_temporary, m_destination);
    // The rename changed the status time: read after it, through the file kept open.
    if (::fstat(placed.get(), &status) != 0) {
        throw StorageFileError(StorageFileOperation::readAttributes, m_destination, errno);
    }
    return versionFrom(status);
}

bool fileExists(const QString& path) {
    struct stat status;
    return ::stat(encoded(path).constData(), &status) == 0;
}

FileAttributes readFileAttributes(const QString& path) {
    struct stat status;
    if (::stat(encoded(path).constData(), &status) != 0) {
        throw StorageFileError(StorageFileOperation::readAttributes, path, errno);
    }
    return attributesFrom(status);
}

std::optional<FileAttributes> entryAttributes(const QString& path) {
    struct stat status;
    if (::lstat(encoded(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return attributesFrom(status);
}

namespace {

// A file this long is read in parts on several threads: the kernel's copies out of the page
// cache then run side by side.
constexpr qsizetype kFileBytesReadInParts = qsizetype(8) << 20;
constexpr int kFileReadParts = 8;

// Fills `into` with the first `size` bytes of the file; false when a part came up short or
// failed (the file shrank, a read error), for a single pass from the start to decide.
bool readInParts(int fd, char* into, qsizetype size) {
    std::atomic<bool> complete{true};
    forEachRunInParallel(kFileReadParts, [&](int part) {
        qsizetype at = size * part / kFileReadParts;
        const qsizetype end = size * (part + 1) / kFileReadParts;
        while (at < end) {
            const ssize_t count = ::pread(fd, into + at, size_t(end - at), off_t(at));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                complete = false;
                return;
            }
            at += count;
        }
    });
    return complete;
}

} // namespace

namespace {

/// Reads the open file `fd` from its start to its end; more than `limit` bytes are refused
/// (RefusedFileError) without reading further than `limit` + 1.
QByteArray readAllFrom(int fd, const QString& path, qint64 limit) {
    // Read straight into the result (uninitialised room), with a byte to spare so that the end
    // of a file of the size it had shows without growing.
    const qint64 room = limit < std::numeric_limits<qsizetype>::max() ? limit + 1 : limit;
    QByteArray bytes;
    struct stat status;
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        bytes.resize(qsizetype(std::min<qint64>(qint64(status.st_size) + 1, room)));
        preferLargePages(bytes.data(), size_t(bytes.size()));
    }
    qsizetype filled = 0;
    // The parts leave the file's offset alone: after them, reading goes on from their end, to
    // find the end of the file or what was added meanwhile.
    if (bytes.size() > kFileBytesReadInParts && readInParts(fd, bytes.data(), bytes.size() - 1) &&
        ::lseek(fd, off_t(bytes.size() - 1), SEEK_SET) == off_t(bytes.size() - 1)) {
        filled = bytes.size() - 1;
    }
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= room) {
                throw RefusedFileError::tooLarge(path, limit);
            }
            bytes.resize(qsizetype(std::min<qint64>(std::max<qsizetype>(2 * bytes.size(), 65536), room)));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw StorageFileError(StorageFileOperation::read, path, errno);
        }
        if (count == 0) {
            bytes.resize(filled);
            return bytes;
        }
        filled += count;
    }
}

/// Opens `path` (following a link) for reading without waiting on a named pipe or a device,
/// and refuses what the open descriptor shows is no regular file: judged on the item opened, so
/// nothing can take its place between the check and the read.
int openRegularFile(const QString& path) {
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw StorageFileError(StorageFileOperation::read, path, errno);
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw StorageFileError(StorageFileOperation::read, path, error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw RefusedFileError::notRegularFile(path, unsigned(status.st_mode));
    }
    return fd;
}

} // namespace

QByteArray readWholeFile(const QString& path) {
    FileDescriptor fd(::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid()) {
        throw StorageFileError(StorageFileOperation::read, path, errno);
    }
    return readAllFrom(fd.get(), path, std::numeric_limits<qsizetype>::max());
}

QByteArray readRegularFile(const QString& path, qint64 limit) {
    FileDescriptor fd(openRegularFile(path));
    struct stat status;
    if (::fstat(fd.get(), &status) == 0 && qint64(status.st_size) > limit) {
        throw RefusedFileError::tooLarge(path, limit);
    }
    return readAllFrom(fd.get(), path, limit);
}

void readFileInBlocks(const QString& path, qsizetype blockSize,
                      const std::function<void(QByteArrayView)>& block) {
    FileDescriptor fd(openRegularFile(path));
    QByteArray buffer(blockSize, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer.data() + filled, size_t(blockSize - filled));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw StorageFileError(StorageFileOperation::read, path, errno);
        }
        filled += count;
        if (count == 0 || filled == blockSize) {
            if (filled > 0) {
                block(QByteArrayView(buffer.constData(), filled));
            }
            if (count == 0) {
                return;
            }
            filled = 0;
        }
    }
}

void createFolders(const QString& path, FileAccess access) {
    if (const int error = createFolderPath(path, access)) {
        throw StorageFileError(StorageFileOperation::createFolder, path, error);
    }
}

QStringList listFolder(const QString& path) {
    DIR* folder = ::opendir(encoded(path).constData());
    if (!folder) {
        throw StorageFileError(StorageFileOperation::listFolder, path, errno);
    }
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) {
            names.append(name);
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0) {
        throw StorageFileError(StorageFileOperation::listFolder, path, error);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void moveFile(const QString& source, const QString& destination) {
    const QByteArray from = encoded(source);
    const QByteArray to = encoded(destination);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return;
    }
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // File systems without RENAME_NOREPLACE: check, then rename.
        struct stat status;
        if (::lstat(to.constData(), &status) == 0) {
            error = EEXIST;
        } else if (::rename(from.constData(), to.constData()) == 0) {
            return;
        } else {
            error = errno;
        }
    }
    throw StorageFileError(StorageFileOperation::move, source, error);
}

void removeEntry(const QString& path) {
    const QByteArray name = encoded(path);
    if (::unlink(name.constData()) == 0) {
        return;
    }
    int error = errno;
    if (error == EISDIR || error == EPERM) {
        if (::rmdir(name.constData()) == 0) {
            return;
        }
        error = errno == ENOTDIR ? error : errno;
    }
    throw StorageFileError(StorageFileOperation::remove, path, error);
}

void createFolder(const QString& path, FileAccess access) {
    if (::mkdir(encoded(path).constData(), newFolderMode(access)) != 0) {
        throw StorageFileError(StorageFileOperation::createFolder, path, errno);
    }
}

void createEmptyFile(const QString& path, FileAccess access) {
    // O_EXCL also refuses a link, dangling or not, standing at the path.
    FileDescriptor fd(::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                             newFileMode(access)));
    if (!fd.isValid()) {
        throw StorageFileError(StorageFileOperation::createFile, path, errno);
    }
    if (const int error = fd.close()) {
        throw StorageFileError(StorageFileOperation::createFile, path, error);
    }
}

namespace {

/// Removes the entry `name` of the folder open as `parent`, and everything below it when it is
/// a folder; keeps the first errno in `firstError` and goes on. An entry that vanished meanwhile
/// counts as removed.
void removeTreeAt(int parent, const QByteArray& name, int& firstError) {
    const auto failed = [&firstError](int error) {
        if (error != ENOENT && firstError == 0) {
            firstError = error;
        }
    };
    struct stat status;
    if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        failed(errno);
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        if (::unlinkat(parent, name.constData(), 0) != 0) {
            failed(errno);
        }
        return;
    }
    const int folderFd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        failed(errno);
        return;
    }
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        failed(errno);
        ::close(folderFd);
        return;
    }
    // The names are read first: removing entries while reading leaves it open whether the
    // listing still returns them.
    std::vector<QByteArray> names;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray child(entry->d_name);
        if (child != "." && child != "..") {
            names.push_back(child);
        }
        errno = 0;
    }
    if (errno != 0) {
        failed(errno);
    }
    for (const QByteArray& child : names) {
        removeTreeAt(::dirfd(folder), child, firstError);
    }
    ::closedir(folder);
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0) {
        failed(errno);
    }
}

} // namespace

void removeTree(const QString& path) {
    QString cleaned = path;
    while (cleaned.size() > 1 && cleaned.endsWith(u'/')) {
        cleaned.chop(1);
    }
    const QFileInfo info(cleaned);
    FileDescriptor parent(
        ::open(encoded(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid()) {
        throw StorageFileError(StorageFileOperation::remove, path, errno);
    }
    int firstError = 0;
    removeTreeAt(parent.get(), encoded(info.fileName()), firstError);
    if (firstError != 0) {
        throw StorageFileError(StorageFileOperation::remove, path, firstError);
    }
}

bool folderContainsOrIs(const QString& folder, const QString& item) {
    struct stat target;
    if (::stat(encoded(folder).constData(), &target) != 0) {
        throw StorageFileError(StorageFileOperation::compareFolders, folder, errno);
    }
    int current = ::open(encoded(item).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int error = errno;
    for (;;) {
        if (current < 0) {
            throw StorageFileError(StorageFileOperation::compareFolders, item, error);
        }
        FileDescriptor fd(current);
        struct stat status;
        if (::fstat(fd.get(), &status) != 0) {
            throw StorageFileError(StorageFileOperation::compareFolders, item, errno);
        }
        if (status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
            return true;
        }
        current = ::openat(fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        error = errno;
        struct stat parentStatus;
        if (current >= 0 && ::fstat(current, &parentStatus) == 0 && parentStatus.st_dev == status.st_dev &&
            parentStatus.st_ino == status.st_ino) {
            // The root is its own parent.
            ::close(current);
            return false;
        }
    }
}

namespace {

/// Moves the finished `temporary` to `destination`, which must not exist yet, and flushes the
/// folder; removes the temporary file when the move fails.
void moveIntoPlace(const QString& temporary, const QString& destination) {
    try {
        moveFile(temporary, destination);
    } catch (const StorageFileError& error) {
        ::unlink(encoded(temporary).constData());
        throw StorageFileError(StorageFileOperation::replace, destination, error.errorNumber());
    }
    syncFolderOf(destination);
}

} // namespace

void copyFile(const QString& source, const QString& destination, FileAccess access) {
    moveIntoPlace(temporaryCopyOf(source, destination, access), destination);
}

void copyFileOver(const QString& source, const QString& destination, FileAccess access) {
    renameIntoPlace(temporaryCopyOf(source, destination, access), destination);
}

void linkFile(const QString& source, const QString& destination, FileAccess access) {
    moveIntoPlace(temporaryLinkTo(source, destination, access), destination);
}

void linkFileOver(const QString& source, const QString& destination, FileAccess access) {
    renameIntoPlace(temporaryLinkTo(source, destination, access), destination);
}

bool isAtomicWriteTemporaryName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9A-F]{8}\\.tmp$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(name).hasMatch();
}

bool isAtomicWriteTemporaryNameFor(const QString& name, const QString& destinationName) {
    const QString prefix = QLatin1Char('.') + destinationName + QLatin1Char('.');
    const QLatin1String suffix(".tmp");
    constexpr qsizetype kDigits = 8;
    if (destinationName.isEmpty() || name.size() != prefix.size() + kDigits + suffix.size() ||
        !name.startsWith(prefix) || !name.endsWith(suffix)) {
        return false;
    }
    const QStringView digits = QStringView(name).mid(prefix.size(), kDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
}

void writeFileAtomically(const QString& destination, const QByteArray& bytes,
                         std::optional<QDateTime> modifiedAt, FileAccess access) {
    renameIntoPlace(writeTemporaryFile(destination, bytes, modifiedAt, access), destination);
}

QByteArray readExpectedFile(const QString& path, const FileAttributes& expected, qint64 limit,
                            const std::function<bool()>& cancelled) {
    FileDescriptor fd(::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid()) {
        throw StorageFileError(StorageFileOperation::open, path, errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        throw StorageFileError(StorageFileOperation::open, path, errno);
    }
    if (!S_ISREG(status.st_mode) || quint64(status.st_dev) != expected.device ||
        quint64(status.st_ino) != expected.inode) {
        throw StorageFileError(StorageFileOperation::open, path, ESTALE);
    }
    constexpr qint64 chunk = 65536;
    QByteArray bytes;
    bytes.reserve(qsizetype(std::clamp<qint64>(expected.size, 0, limit)));
    while (bytes.size() < limit) {
        if (cancelled && cancelled()) {
            throw CancellationError();
        }
        const qint64 wanted = std::min(limit - bytes.size(), chunk);
        const qsizetype start = bytes.size();
        bytes.resize(start + qsizetype(wanted));
        const ssize_t got = ::read(fd.get(), bytes.data() + start, size_t(wanted));
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(start);
                continue;
            }
            throw StorageFileError(StorageFileOperation::read, path, errno);
        }
        bytes.resize(start + qsizetype(got));
        if (got == 0) {
            break;
        }
    }
    return bytes;
}

void appendToFile(const QString& path, const QByteArray& bytes) {
    FileDescriptor fd(::open(encoded(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid()) {
        throw StorageFileError(StorageFileOperation::open, path, errno);
    }
    if (const int error = writeAll(fd.get(), bytes)) {
        throw StorageFileError(StorageFileOperation::write, path, error);
    }
    if (::fsync(fd.get()) != 0) {
        throw StorageFileError(StorageFileOperation::syncTemporaryFile, path, errno);
    }
}

void writeNewFileLike(const QString& path, const QByteArray& bytes, const QString& like) {
    struct stat model {};
    if (::stat(encoded(like).constData(), &model) != 0) {
        throw StorageFileError(StorageFileOperation::readAttributes, like, errno);
    }
    const QByteArray name = encoded(path);
    FileDescriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isValid()) {
        throw StorageFileError(StorageFileOperation::createTemporaryFile, path, errno);
    }
    const auto fail = [&](StorageFileOperation operation, int errorNumber) {
        fd.close();
        ::unlink(name.constData());
        throw StorageFileError(operation, path, errorNumber);
    };
    // Mode and owner before the data, so the text is never readable by more users than the
    // file it replaces allows. Only root may give a file away: EPERM keeps the user's own.
    if (::fchmod(fd.get(), model.st_mode & 07777) != 0) {
        fail(StorageFileOperation::createTemporaryFile, errno);
    }
    if (::fchown(fd.get(), model.st_uid, model.st_gid) != 0 && errno != EPERM) {
        fail(StorageFileOperation::createTemporaryFile, errno);
    }
    if (const int error = writeAll(fd.get(), bytes)) {
        fail(StorageFileOperation::writeTemporaryFile, error);
    }
    if (::fsync(fd.get()) != 0) {
        fail(StorageFileOperation::syncTemporaryFile, errno);
    }
    if (const int error = fd.close()) {
        fail(StorageFileOperation::syncTemporaryFile, error);
    }
}

void replaceFile(const QString& source, const QString& destination) {
    if (::rename(encoded(source).constData(), encoded(destination).constData()) != 0) {
        throw StorageFileError(StorageFileOperation::replace, destination, errno);
    }
    syncFolderOf(destination);
}

} // namespace mivo
