#include "storage/file_trash.h"

#include "platform/file_access.h"
#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

std::optional<struct stat> entryStatus(const QString& path) {
    struct stat status;
    if (::lstat(encoded(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return status;
}

/// A trash folder with its "files" and "info" folders, and how the info file names the item.
struct Trash {
    QString folder;
    /// Empty for the home trash (absolute paths); else the top folder the paths are relative to.
    QString topFolder;
};

/// `folder` as a trash of ours: made owner-only when missing, and then a real folder (no link)
/// that we own. An existing one keeps its mode: the trash rules ask for none, and a file system
/// such as FAT refuses to change it.
bool usableTrashFolder(const QString& folder) {
    return createFolderPath(folder, FileAccess::ownerOnly) == 0 && checkOwnFolder(folder) == 0 &&
           ::access(encoded(folder).constData(), W_OK | X_OK) == 0;
}

/// The top folder of the file system that holds `path`: the highest folder above it on the
/// same device.
QString topFolderOf(const QString& path, dev_t device) {
    QString top = QFileInfo(path).path();
    for (;;) {
        if (top == u'/') {
            return top;
        }
        const QString parent = QFileInfo(top).path();
        const std::optional<struct stat> status = entryStatus(parent);
        if (!status || status->st_dev != device) {
            return top;
        }
        top = parent;
    }
}

Trash trashFor(const QString& path, dev_t device, const QString& homeTrash) {
    createFolders(homeTrash, FileAccess::ownerOnly);
    const std::optional<struct stat> home = entryStatus(homeTrash);
    if (home && home->st_dev == device) {
        return {homeTrash, {}};
    }
    const QString top = topFolderOf(path, device);
    const QString uid = QString::number(::getuid());
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    // The administrator's shared trash counts only as a sticky folder, never through a link.
    if (const std::optional<struct stat> status = entryStatus(shared);
        status && S_ISDIR(status->st_mode) && (status->st_mode & S_ISVTX) &&
        usableTrashFolder(shared + u'/' + uid)) {
        return {shared + u'/' + uid, top};
    }
    const QString own = QDir(top).filePath(QStringLiteral(".Trash-") + uid);
    if (usableTrashFolder(own)) {
        return {own, top};
    }
    throw StorageFileError(StorageFileOperation::createFolder, own, errno ? errno : EACCES);
}

bool isUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

QByteArray trashInfoPathValue(const QString& path) {
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray value;
    for (const char c : encoded(path)) {
        if (isUnreserved(c) || c == '/') {
            value.append(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            value.append('%').append(kHex[byte >> 4]).append(kHex[byte & 0xF]);
        }
    }
    return value;
}

void moveToTrash(const QString& path, const QString& homeTrash, const QDateTime& deletedAt) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const std::optional<struct stat> item = entryStatus(absolute);
    if (!item) {
        throw StorageFileError(StorageFileOperation::readAttributes, absolute, errno);
    }
    const Trash trash = trashFor(absolute, item->st_dev, homeTrash);
    const QString files = trash.folder + QLatin1String("/files");
    const QString info = trash.folder + QLatin1String("/info");
    createFolders(files, FileAccess::ownerOnly);
    createFolders(info, FileAccess::ownerOnly);

    const QString recorded =
        trash.topFolder.isEmpty() ? absolute : QDir(trash.topFolder).relativeFilePath(absolute);
    const QByteArray contents =
        "[Trash Info]\nPath=" + trashInfoPathValue(recorded) + "\nDeletionDate=" +
        deletedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    const QString baseName = QFileInfo(absolute).fileName();
    constexpr int kAttempts = 10'000;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const QString name = attempt == 1 ? baseName : baseName + u'.' + QString::number(attempt);
        const QString infoFile = info + u'/' + name + QLatin1String(".trashinfo");
        const QString target = files + u'/' + name;
        // The info file reserves the name: it is made with O_EXCL, so two trashings never
        // share one.
        const int fd = ::open(encoded(infoFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw StorageFileError(StorageFileOperation::createFile, infoFile, errno);
        }
        qsizetype written = 0;
        while (written < contents.size()) {
            const ssize_t count =
                ::write(fd, contents.constData() + written, size_t(contents.size() - written));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                const int error = errno;
                ::close(fd);
                ::unlink(encoded(infoFile).constData());
                throw StorageFileError(StorageFileOperation::write, infoFile, error);
            }
            written += count;
        }
        ::close(fd);
        if (entryStatus(target)) {
            // A file left in "files" without its info file: leave it and take the next name.
            ::unlink(encoded(infoFile).constData());
            continue;
        }
        if (::rename(encoded(absolute).constData(), encoded(target).constData()) != 0) {
            const int error = errno;
            ::unlink(encoded(infoFile).constData());
            throw StorageFileError(StorageFileOperation::move, absolute, error);
        }
        return;
    }
    throw StorageFileError(StorageFileOperation::createFile, info, EEXIST);
}

} // namespace mivo
