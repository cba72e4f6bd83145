#include "storage/linked_file.h"

#include "storage/storage_file_error.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

namespace {

// The kernel's own bound on the links followed in one path (MAXSYMLINKS).
constexpr int kMostLinksFollowed = 40;

/// The folder part of `path` as written, without resolving anything: the kernel reads a
/// link's relative target from there, ".." included.
QByteArray folderPartOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

/// `path` for a message: its folder without links where that folder exists, else as it stands.
QString shownPath(const QByteArray& path) {
    char* folder = ::realpath(folderPartOf(path).constData(), nullptr);
    if (!folder) {
        return QFile::decodeName(path);
    }
    QByteArray shown(folder);
    std::free(folder);
    if (shown.endsWith('/')) {
        shown.chop(1);
    }
    const qsizetype slash = path.lastIndexOf('/');
    return QFile::decodeName(shown + '/' + path.mid(slash + 1));
}

} // namespace

QString linkedFileTarget(const QString& path) {
    QByteArray link = QFile::encodeName(path);
    struct stat status;
    if (::lstat(link.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
        if (length < 0) {
            throw StorageFileError(StorageFileOperation::open, shownPath(link), errno);
        }
        if (size_t(length) == sizeof buffer) {
            throw StorageFileError(StorageFileOperation::open, shownPath(link), ENAMETOOLONG);
        }
        const QByteArray target(buffer, length);
        QByteArray next = target.startsWith('/') ? target : folderPartOf(link) + '/' + target;
        if (::lstat(next.constData(), &status) != 0) {
            throw StorageFileError(StorageFileOperation::open, shownPath(next), errno);
        }
        if (!S_ISLNK(status.st_mode)) {
            // The folders on the way may be links too: the rename must happen where they lead.
            char* resolved = ::realpath(next.constData(), nullptr);
            if (!resolved) {
                throw StorageFileError(StorageFileOperation::open, shownPath(next), errno);
            }
            const QString result = QFile::decodeName(resolved);
            std::free(resolved);
            return result;
        }
        link = std::move(next);
    }
    throw StorageFileError(StorageFileOperation::open, path, ELOOP);
}

} // namespace mivo
