#include "engine/logging/rule_log_file.h"

#include "engine/logging/rule_logger_configuration.h"
#include "platform/file_access.h"
#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

/// Returns the errno of the failed write, 0 when every byte was written.
int writeAll(int fd, const char* data, qint64 length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        length -= written;
    }
    return 0;
}

/// Collects output and writes it in chunk-sized pieces.
class BufferedOutput final {
public:
    explicit BufferedOutput(int fd)
        : m_fd(fd) {
        m_buffer.reserve(qsizetype(kLogChunkSize) * 2);
    }
    /// Returns the errno of a failed write, 0 otherwise.
    int append(const char* data, qsizetype length) {
        m_buffer.append(data, length);
        m_written += length;
        return m_buffer.size() >= kLogChunkSize ? flush() : 0;
    }
    int flush() {
        const int error = writeAll(m_fd, m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
        return error;
    }
    qint64 written() const { return m_written; }

private:
    int m_fd;
    QByteArray m_buffer;
    qint64 m_written = 0;
};

void syncFolderQuietly(const QString& folder) {
    // The new file is flushed before it is renamed into place; a folder that cannot be flushed
    // only means the rename might be redone after a power loss, which loses nothing.
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

RuleLogFile::RuleLogFile(QString directory, QString fileName, qint64 maximumTotalBytes)
    : m_directory(std::move(directory))
    , m_path(m_directory + QLatin1Char('/') + fileName)
    , m_maximumTotalBytes(maximumTotalBytes)
    , m_nextTrimThreshold(maximumTotalBytes) {}

void RuleLogFile::open() {
    // The log names the user's rules: only the user may read it. A folder that is not the
    // user's own (another's, or a link to one) keeps its mode; that is not worth failing the log
    // over.
    if (const int error = makeOwnerOnlyFolder(m_directory); error != 0 && error != EPERM && error != ELOOP) {
        throw StorageFileError(StorageFileOperation::createFolder, m_directory, error);
    }

    LogFileHandle handle(::open(encoded(m_path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!handle.isOpen()) {
        throw StorageFileError(StorageFileOperation::open, m_path, errno);
    }
    ::fchmod(handle.get(), 0600);
    struct stat status;
    if (::fstat(handle.get(), &status) != 0) {
        throw StorageFileError(StorageFileOperation::readAttributes, m_path, errno);
    }
    qint64 size = status.st_size;
    if (size > 0 && readLogBytes(handle.get(), size - 1, 1, m_path) != "\n") {
        // The last line was cut off mid-write: drop the fragment, so the next line starts clean.
        BackwardLineScanner scanner(handle.get(), size, m_path, false);
        const qint64 lastLineStart = scanner.previous()->offset;
        if (::ftruncate(handle.get(), off_t(lastLineStart)) != 0) {
            throw StorageFileError(StorageFileOperation::truncate, m_path, errno);
        }
        size = lastLineStart;
    }
    m_handle = std::move(handle);
    m_size = size;
}

void RuleLogFile::append(QByteArrayView line) {
    if (!m_handle.isOpen()) {
        throw StorageFileError(StorageFileOperation::write, m_path, EBADF);
    }
    QByteArray bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes.append('\n');
    const int error = writeAll(m_handle.get(), bytes.constData(), bytes.size());
    if (error != 0) {
        if (::ftruncate(m_handle.get(), off_t(m_size)) != 0) {
            m_handle.close();
        }
        throw StorageFileError(StorageFileOperation::write, m_path, error);
    }
    m_size += bytes.size();
}

RuleLogFile::Retained RuleLogFile::planTrim(int fd) const {
    Retained retained{m_size, 0};
    BackwardLineScanner scanner(fd, m_size, m_path, false);
    bool anyLine = false;
    while (const std::optional<LogLine> line = scanner.previous()) {
        if (line->length == 0) {
            continue; // blank lines go and cost nothing
        }
        const qint64 cost = line->length + 1;
        if (anyLine && retained.bytes + cost > m_maximumTotalBytes) {
            break;
        }
        anyLine = true;
        retained.bytes += cost;
        retained.from = line->offset;
    }
    return retained;
}

QString RuleLogFile::writeTrimmedCopy(int fd, const Retained& retained, qint64& written) const {
    const QString temporary =
        m_directory + QLatin1String("/.") + QFileInfo(m_path).fileName() + QLatin1Char('.') +
        QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper() + QLatin1String(".tmp");
    const QByteArray temporaryName = encoded(temporary);
    LogFileHandle output(::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!output.isOpen()) {
        throw StorageFileError(StorageFileOperation::createTemporaryFile, m_path, errno);
    }
    const auto fail = [&](StorageFileOperation operation, int error) {
        output.close();
        ::unlink(temporaryName.constData());
        throw StorageFileError(operation, m_path, error);
    };

    BufferedOutput out(output.get());
    bool atLineStart = true;
    int error = 0;
    try {
        for (qint64 position = retained.from; position < m_size && error == 0;) {
            const QByteArray chunk =
                readLogBytes(fd, position, std::min(kLogChunkSize, m_size - position), m_path);
            if (chunk.isEmpty()) {
                break;
            }
            position += chunk.size();
            const char* cursor = chunk.constData();
            const char* end = cursor + chunk.size();
            while (cursor < end && error == 0) {
                if (atLineStart && *cursor == '\n') {
                    ++cursor; // a blank line
                    continue;
                }
                const void* found = std::memchr(cursor, '\n', size_t(end - cursor));
                const char* stop = found ? static_cast<const char*>(found) + 1 : end;
                error = out.append(cursor, stop - cursor);
                atLineStart = found != nullptr;
                cursor = stop;
            }
        }
    } catch (const StorageFileError&) {
        output.close();
        ::unlink(temporaryName.constData());
        throw;
    }
    if (error == 0 && !atLineStart) {
        error = out.append("\n", 1);
    }
    if (error == 0) {
        error = out.flush();
    }
    if (error != 0) {
        fail(StorageFileOperation::writeTemporaryFile, error);
    }
    if (::fsync(output.get()) != 0) {
        fail(StorageFileOperation::syncTemporaryFile, errno);
    }
    if (const int closeError = output.close()) {
        fail(StorageFileOperation::syncTemporaryFile, closeError);
    }
    written = out.written();
    return temporary;
}

void RuleLogFile::trimIfNeeded() {
    if (m_size <= m_nextTrimThreshold) {
        return;
    }
    // Read through a handle of its own: the appending one stays usable until the new file is
    // in place, so a trim that fails early costs nothing but the next attempt.
    LogFileHandle input = LogFileHandle::openForReading(m_path);
    const Retained retained = planTrim(input.get());
    qint64 written = 0;
    const QString temporary = writeTrimmedCopy(input.get(), retained, written);
    input.close();
    if (::rename(encoded(temporary).constData(), encoded(m_path).constData()) != 0) {
        const int error = errno;
        ::unlink(encoded(temporary).constData());
        throw StorageFileError(StorageFileOperation::replace, m_path, error);
    }
    syncFolderQuietly(m_directory);
    m_size = written;
    m_nextTrimThreshold = std::max(m_maximumTotalBytes, m_size) + ruleLogTrimSlack(m_maximumTotalBytes);

    m_handle.close(); // it still points at the replaced file
    LogFileHandle reopened(::open(encoded(m_path).constData(), O_RDWR | O_APPEND | O_CLOEXEC));
    if (!reopened.isOpen()) {
        throw StorageFileError(StorageFileOperation::open, m_path, errno);
    }
    m_handle = std::move(reopened);
}

} // namespace mivo
