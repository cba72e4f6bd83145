#include "storage/temporary_item_records.h"

#include "platform/process_stat.h"
#include "storage/file_operations.h"
#include "storage/storage_file_error.h"
#include "storage/storage_logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace mivo {

namespace {

/// A process as records name it: its pid and its start time in clock ticks after boot, so that
/// a pid the system has given to another process since does not count as the writer.
struct ProcessIdentity {
    qint64 pid = 0;
    qint64 startTicks = 0;
};

/// The start time of process `pid`; none when it is not running.
std::optional<qint64> startTicksOf(qint64 pid) {
    const std::optional<ProcessStat> stat = readProcessStat(pid);
    return stat ? std::optional(stat->startTicks) : std::nullopt;
}

const ProcessIdentity& thisProcess() {
    static const ProcessIdentity identity{qint64(::getpid()), startTicksOf(::getpid()).value_or(0)};
    return identity;
}

bool isRunning(const ProcessIdentity& process) {
    const std::optional<qint64> ticks = startTicksOf(process.pid);
    return ticks && *ticks == process.startTicks;
}

/// "<pid>-<start ticks>-<UUID>.json"; none for any other name.
std::optional<ProcessIdentity> ownerOf(const QString& recordName) {
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{1,10})-([0-9]{1,20})-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$"));
    const QRegularExpressionMatch match = pattern.match(recordName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return ProcessIdentity{match.captured(1).toLongLong(), match.captured(2).toLongLong()};
}

/// Only the three hidden names of the actions' temporaries, in an absolute path: a damaged or
/// edited record never leads to anything else.
bool isTemporaryItemPath(const QString& path) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.mivo-(download|write|file-operation)-"
                       "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return path.startsWith(u'/') && !path.contains(QLatin1String("/../")) &&
           pattern.match(QFileInfo(path).fileName()).hasMatch();
}

QString text(const FileAttributes& attributes) {
    return QStringLiteral("%1:%2").arg(attributes.device).arg(attributes.inode);
}

enum class Verdict { removable, onlyCopy, gone };

/// What the temporary of `record` is now.
Verdict judge(const QJsonObject& record, const QString& temporary) {
    const std::optional<FileAttributes> entry = entryAttributes(temporary);
    if (!entry) {
        return Verdict::gone;
    }
    if (!record.contains(QLatin1String("original"))) {
        // A download's body or a write's new contents: the user's file never depends on it.
        return Verdict::removable;
    }
    const QString identity = record.value(QLatin1String("originalItem")).toString();
    if (identity.isEmpty() || text(*entry) == identity) {
        // The item itself, renamed to its temporary name: the only copy there is.
        return Verdict::onlyCopy;
    }
    // A copy made on another file system counts as a copy only while the item it copies is
    // still whole where it was.
    const std::optional<FileAttributes> original =
        entryAttributes(record.value(QLatin1String("original")).toString());
    return original && text(*original) == identity ? Verdict::removable : Verdict::onlyCopy;
}

} // namespace

TemporaryItemRecords::TemporaryItemRecords(QString folder)
    : m_folder(std::move(folder)) {}

QString TemporaryItemRecords::add(const TemporaryItemNote& note) const {
    QJsonObject record{{QStringLiteral("temporary"), note.temporaryPath}};
    if (note.originalPath) {
        record.insert(QStringLiteral("original"), *note.originalPath);
        if (const std::optional<FileAttributes> original = entryAttributes(*note.originalPath)) {
            record.insert(QStringLiteral("originalItem"), text(*original));
        }
    }
    const ProcessIdentity& owner = thisProcess();
    const QString id = QStringLiteral("%1-%2-%3.json")
                           .arg(owner.pid)
                           .arg(owner.startTicks)
                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString path = m_folder + u'/' + id;
    try {
        createFolders(m_folder, FileAccess::ownerOnly);
        // Not flushed to disk: a killed process leaves its written pages to the kernel, and a
        // record lost with a power cut costs only a leftover temporary.
        const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw StorageFileError(StorageFileOperation::createFile, path, errno);
        }
        const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
        const int error = errno;
        ::close(fd);
        if (written != ssize_t(bytes.size())) {
            ::unlink(QFile::encodeName(path).constData());
            throw StorageFileError(StorageFileOperation::write, path, written < 0 ? error : ENOSPC);
        }
    } catch (const StorageFileError& error) {
        qCWarning(lcStorage) << "A temporary item could not be noted for the clean-up after a crash:"
                             << error.message();
        return {};
    }
    return id;
}

void TemporaryItemRecords::remove(const QString& id) const {
    if (id.isEmpty()) {
        return;
    }
    ::unlink(QFile::encodeName(m_folder + u'/' + id).constData());
}

TemporaryItemRecords::CleanUp TemporaryItemRecords::cleanUpAfterEndedProcesses() const {
    CleanUp cleanUp;
    QStringList names;
    try {
        names = listFolder(m_folder);
    } catch (const StorageFileError&) {
        return cleanUp; // no record was ever written
    }
    for (const QString& name : std::as_const(names)) {
        const std::optional<ProcessIdentity> owner = ownerOf(name);
        if (!owner || isRunning(*owner)) {
            continue;
        }
        const QString recordPath = m_folder + u'/' + name;
        QJsonObject record;
        try {
            record = QJsonDocument::fromJson(readWholeFile(recordPath)).object();
        } catch (const StorageFileError&) {
            continue;
        }
        const QString temporary = QDir::cleanPath(record.value(QLatin1String("temporary")).toString());
        if (isTemporaryItemPath(temporary)) {
            switch (judge(record, temporary)) {
            case Verdict::gone:
                break;
            case Verdict::removable:
                try {
                    removeTree(temporary);
                    cleanUp.removed.append(temporary);
                    qCInfo(lcStorage) << "Removed a temporary item left by an interrupted action";
                } catch (const StorageFileError& error) {
                    // The record stays, so that the next start tries again.
                    qCWarning(lcStorage)
                        << "A leftover temporary item could not be removed:" << error.message();
                    continue;
                }
                break;
            case Verdict::onlyCopy:
                cleanUp.kept.append({temporary, record.value(QLatin1String("original")).toString()});
                qCWarning(lcStorage) << "Kept a temporary item that may be the only copy of a moved item";
                break;
            }
        }
        // A record written halfway (killed mid-write) reads as nothing and goes as well: its
        // temporary was not made yet.
        remove(name);
    }
    return cleanUp;
}

} // namespace mivo
