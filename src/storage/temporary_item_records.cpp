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
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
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

/// The suffix of a record's replacement while it is written (`noteWriter`).
const QLatin1String kReplacementSuffix(".new");

/// "<pid>-<start ticks>-<UUID>.json", or its replacement being written ("….json.new"); none
/// for any other name.
std::optional<ProcessIdentity> ownerOf(const QString& recordName) {
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,10})-([0-9]{1,20})-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                       "[0-9A-F]{12}\\.json(\\.new)?$"));
    const QRegularExpressionMatch match = pattern.match(recordName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return ProcessIdentity{match.captured(1).toLongLong(), match.captured(2).toLongLong()};
}

/// The process that fills the record's temporary; none in a record of a temporary this
/// process writes itself, and in records written before writers were named.
std::optional<ProcessIdentity> writerOf(const QJsonObject& record) {
    const QJsonObject writer = record.value(QLatin1String("writer")).toObject();
    const qint64 pid = writer.value(QLatin1String("pid")).toInteger();
    const qint64 startTicks = writer.value(QLatin1String("startTicks")).toInteger();
    if (pid <= 0 || startTicks <= 0) {
        return std::nullopt;
    }
    return ProcessIdentity{pid, startTicks};
}

/// Waits at most `milliseconds` for the process behind `pidFd` to end (a zombie counts as ended:
/// it writes nothing more).
bool waitForEnd(int pidFd, int milliseconds) {
    pollfd watched{pidFd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

/// Ends `writer` if it still runs, and waits for it to go; false when it outlives SIGKILL by the
/// grace (stuck in the kernel). Signals go through a pidfd, so a pid given again to another
/// process since the check is never signalled.
bool endWriter(const ProcessIdentity& writer) {
    // The call, not glibc 2.36's declaration of it, which lacks C linkage.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_t(writer.pid), 0));
    if (pidFd < 0) {
        return true; // no such process
    }
    // Checked once the pidfd holds the process: the pid cannot pass to another one meanwhile.
    bool gone = !isRunning(writer);
    for (const int signal : {SIGTERM, SIGKILL}) {
        if (gone) {
            break;
        }
        qCInfo(lcStorage) << "Ending the process" << writer.pid << "that still fills a temporary item of"
                          << "an interrupted action with" << (signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        ::syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0);
        gone = waitForEnd(pidFd, TemporaryItemRecords::kWriterGraceMs);
    }
    ::close(pidFd);
    return gone;
}

/// Writes `bytes` to the new file `path` (nothing may stand there), owner-only, not flushed.
/// Throws StorageFileError.
void writeRecordFile(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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
        writeRecordFile(path, QJsonDocument(record).toJson(QJsonDocument::Compact));
    } catch (const StorageFileError& error) {
        qCWarning(lcStorage) << "A temporary item could not be noted for the clean-up after a crash:"
                             << error.message();
        return {};
    }
    return id;
}

void TemporaryItemRecords::noteWriter(const QString& id, qint64 pid) const {
    const std::optional<qint64> startTicks = startTicksOf(pid);
    if (id.isEmpty() || !startTicks) {
        return;
    }
    const QString path = m_folder + u'/' + id;
    const QString replacement = path + kReplacementSuffix;
    try {
        QJsonObject record = QJsonDocument::fromJson(readWholeFile(path)).object();
        record.insert(QStringLiteral("writer"),
                      QJsonObject{{QStringLiteral("pid"), pid}, {QStringLiteral("startTicks"), *startTicks}});
        // Renamed over the record, so that a kill leaves the whole old record or the whole new
        // one (and at most a replacement, which the next start drops).
        writeRecordFile(replacement, QJsonDocument(record).toJson(QJsonDocument::Compact));
        if (::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()) != 0) {
            throw StorageFileError(StorageFileOperation::replace, path, errno);
        }
    } catch (const StorageFileError& error) {
        ::unlink(QFile::encodeName(replacement).constData());
        qCWarning(lcStorage) << "The process filling a temporary item could not be noted:" << error.message();
    }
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
        if (name.endsWith(kReplacementSuffix)) {
            // A replacement its process did not get to rename: the record it replaces holds.
            remove(name);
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
            if (const std::optional<ProcessIdentity> writer = writerOf(record);
                writer && !endWriter(*writer)) {
                // The record stays, so that the next start tries again.
                qCWarning(lcStorage) << "The process" << writer->pid
                                     << "still fills a temporary item of an interrupted action; left for now";
                continue;
            }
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
