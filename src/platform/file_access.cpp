#include "platform/file_access.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

namespace {

/// `checkOwnFolder` for the encoded `name`, leaving what lstat found in `status`.
int ownFolderStatus(const QByteArray& name, struct stat& status) {
    if (::lstat(name.constData(), &status) != 0) {
        return errno;
    }
    if (S_ISLNK(status.st_mode)) {
        return ELOOP;
    }
    if (!S_ISDIR(status.st_mode)) {
        return ENOTDIR;
    }
    return status.st_uid == ::geteuid() ? 0 : EPERM;
}

} // namespace

mode_t newFileMode(FileAccess access) { return access == FileAccess::ownerOnly ? 0600 : 0666; }

mode_t newFolderMode(FileAccess access) { return access == FileAccess::ownerOnly ? 0700 : 0777; }

int createFolderPath(const QString& path, FileAccess access) {
    const QString clean = QDir::cleanPath(path);
    const QStringList parts = clean.split(QLatin1Char('/'));
    QString current = clean.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral(".");
    for (const QString& part : parts) {
        if (part.isEmpty()) {
            continue;
        }
        current += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(current);
        if (::mkdir(name.constData(), newFolderMode(access)) == 0) {
            continue;
        }
        const int error = errno;
        struct stat status;
        if (error == EEXIST && ::stat(name.constData(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) {
                continue;
            }
            return ENOTDIR;
        }
        return error;
    }
    return 0;
}

int createFileIfMissing(const QString& path, FileAccess access) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          newFileMode(access));
    if (fd < 0) {
        return errno == EEXIST ? 0 : errno;
    }
    ::close(fd);
    return 0;
}

int restrictToOwner(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::lstat(name.constData(), &status) != 0) {
        return errno;
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        return 0;
    }
    const mode_t permissions = status.st_mode & 07777;
    if ((permissions & 077) == 0) {
        return 0;
    }
    return ::chmod(name.constData(), permissions & ~mode_t(077)) == 0 ? 0 : errno;
}

int checkOwnFolder(const QString& path) {
    struct stat status;
    return ownFolderStatus(QFile::encodeName(path), status);
}

int makeOwnerOnlyFolder(const QString& path) {
    if (const int error = createFolderPath(path, FileAccess::ownerOnly); error != 0) {
        return error;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (const int error = ownFolderStatus(name, status); error != 0) {
        return error;
    }
    if ((status.st_mode & 07777) == 0700) {
        return 0;
    }
    return ::chmod(name.constData(), 0700) == 0 ? 0 : errno;
}

QString fileItemKind(unsigned mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFIFO:
        return QStringLiteral("a named pipe");
    case S_IFCHR:
    case S_IFBLK:
        return QStringLiteral("a device");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    default:
        return QStringLiteral("not a file");
    }
}

} // namespace mivo
