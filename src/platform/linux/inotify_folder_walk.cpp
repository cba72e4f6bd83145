#include "platform/linux/inotify_folder_walk.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mivo::folder_walk {

namespace {

// The links one path may pass through, as the kernel allows (MAXSYMLINKS).
constexpr int kMaxLinks = 40;
// Walks of a path that keeps changing while it is watched, before the last one is kept.
constexpr int kMaxRounds = 16;
// The mount table read at most (bytes): far past the largest tables of real systems.
constexpr qint64 kMountTableLimit = 16 * 1024 * 1024;

std::pair<int, int> addWatch(int fd, const QString& folder) {
    const int descriptor = ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), kMask);
    return {descriptor, descriptor < 0 ? errno : 0};
}

std::optional<QString> linkTarget(const QByteArray& path) {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length = ::readlink(path.constData(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray(buffer.data(), static_cast<qsizetype>(length)));
}

// The mount id that is never given out again (Linux 6.8); the plain one is, to the next mount.
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

std::optional<Identity> identityOf(const QString& folder) {
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(folder).constData(), 0,
                STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_MNT_ID_UNIQUE, &status) != 0 ||
        !S_ISDIR(status.stx_mode)) {
        return std::nullopt;
    }
    Identity identity;
    identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = status.stx_ino;
    // Older kernels give a mount id used again, or none: the device stands in beside it.
    identity.mount = (status.stx_mask & (STATX_MNT_ID | STATX_MNT_ID_UNIQUE)) != 0 ? status.stx_mnt_id : 0;
    return identity;
}

} // namespace

Way walk(const QString& path) {
    Way way;
    QStringList pending = path.split(u'/', Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String(".")) {
            continue;
        }
        if (name == QLatin1String("..")) {
            // `current` has no links in it: its parent is the one the kernel finds.
            current = QFileInfo(current).path();
            continue;
        }
        way.lookups.append({current, name});
        const QString next = childOf(current, name);
        const QByteArray encoded = QFile::encodeName(next);
        struct stat status {};
        if (::lstat(encoded.constData(), &status) != 0) {
            return way;
        }
        if (S_ISLNK(status.st_mode)) {
            const auto target = ++links <= kMaxLinks ? linkTarget(encoded) : std::nullopt;
            if (!target) {
                return way;
            }
            if (target->startsWith(u'/')) {
                current = QStringLiteral("/");
            }
            pending = target->split(u'/', Qt::SkipEmptyParts) + pending;
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            return way;
        }
        current = next;
    }
    if (const auto identity = identityOf(current)) {
        way.folder = current;
        way.identity = identity;
    }
    return way;
}

namespace {

QString unescapedMountField(const QByteArray& field) {
    // Spaces, tabs, newlines and backslashes come as three octal digits after a backslash.
    QByteArray plain;
    plain.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                plain.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        plain.append(field[i]);
    }
    return QFile::decodeName(plain);
}

} // namespace

std::optional<QHash<QByteArray, QString>> mountTable() {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = file.read(kMountTableLimit);
    QHash<QByteArray, QString> table;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4) {
            table.insert(fields.mid(0, 5).join(' '), unescapedMountField(fields[4]));
        }
    }
    return table;
}

QString childOf(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? u'/' + name : folder + u'/' + name;
}

WalkResult walkAndWatch(int fd, const QString& path) {
    WalkResult result;
    for (int round = 0; round < kMaxRounds; ++round) {
        result.way = walk(path);
        result.lookupDescriptors.clear();
        result.folderDescriptor = -1;
        result.folderError = 0;
        for (const auto& [folder, name] : std::as_const(result.way.lookups)) {
            const auto added = addWatch(fd, folder);
            result.lookupDescriptors.append(added);
            if (added.first >= 0) {
                result.added.insert(added.first);
            }
        }
        if (!result.way.folder.isEmpty()) {
            std::tie(result.folderDescriptor, result.folderError) = addWatch(fd, result.way.folder);
            if (result.folderDescriptor >= 0) {
                result.added.insert(result.folderDescriptor);
            }
        }
        if (walk(path) == result.way) {
            break;
        }
    }
    return result;
}

} // namespace mivo::folder_walk
