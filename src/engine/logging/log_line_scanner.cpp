#include "engine/logging/log_line_scanner.h"

#include "storage/storage_file_error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

LogFileHandle& LogFileHandle::operator=(LogFileHandle&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

LogFileHandle LogFileHandle::openForReading(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw StorageFileError(StorageFileOperation::open, path, errno);
    }
    return LogFileHandle(fd);
}

int LogFileHandle::close() {
    if (m_fd < 0) {
        return 0;
    }
    const int result = ::close(std::exchange(m_fd, -1));
    return result == 0 ? 0 : errno;
}

QByteArray readLogBytes(int fd, qint64 offset, qint64 length, const QString& path) {
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < length) {
        const ssize_t count =
            ::pread(fd, bytes.data() + filled, size_t(length - filled), off_t(offset + filled));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw StorageFileError(StorageFileOperation::read, path, errno);
        }
        if (count == 0) {
            break;
        }
        filled += count;
    }
    bytes.truncate(qsizetype(filled));
    return bytes;
}

namespace {

/// The index of the last line feed in [0, end), or -1.
qsizetype lastLineFeed(const QByteArray& bytes, qsizetype end) {
    const void* found = ::memrchr(bytes.constData(), '\n', size_t(end));
    return found ? static_cast<const char*>(found) - bytes.constData() : -1;
}

} // namespace

BackwardLineScanner::BackwardLineScanner(int fd, qint64 end, QString path, bool keepBytes)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_keepBytes(keepBytes) {
    if (end <= 0) {
        m_done = true;
        return;
    }
    loadChunkBefore(end);
    // A line feed right at the end closes the newest line; it does not start an empty one.
    if (m_scanEnd > 0 && m_chunk[m_scanEnd - 1] == '\n') {
        --m_scanEnd;
    }
}

void BackwardLineScanner::loadChunkBefore(qint64 end) {
    m_chunkStart = std::max<qint64>(0, end - kLogChunkSize);
    m_chunk = readLogBytes(m_fd, m_chunkStart, end - m_chunkStart, m_path);
    m_scanEnd = m_chunk.size();
}

LogLine BackwardLineScanner::finishLine(qint64 offset, QByteArrayView head) {
    LogLine line;
    line.offset = offset;
    line.length = head.size() + m_carryLength;
    if (m_carryLength == 0) {
        line.bytes = head;
    } else if (m_keepBytes) {
        m_assembled.clear();
        m_assembled.reserve(qsizetype(line.length));
        m_assembled.append(head);
        for (auto piece = m_carry.rbegin(); piece != m_carry.rend(); ++piece) {
            m_assembled.append(*piece);
        }
        line.bytes = m_assembled;
    }
    m_carry.clear();
    m_carryLength = 0;
    return line;
}

std::optional<LogLine> BackwardLineScanner::previous() {
    while (!m_done) {
        const qsizetype k = lastLineFeed(m_chunk, m_scanEnd);
        if (k >= 0) {
            const QByteArrayView head(m_chunk.constData() + k + 1, m_scanEnd - k - 1);
            m_scanEnd = k;
            return finishLine(m_chunkStart + k + 1, head);
        }
        const QByteArrayView head(m_chunk.constData(), m_scanEnd);
        if (m_chunkStart == 0) {
            m_done = true;
            return finishLine(0, head);
        }
        // The line goes on in the chunk before: keep what this chunk holds of it.
        if (!head.isEmpty()) {
            if (m_keepBytes) {
                m_carry.push_back(head.toByteArray());
            }
            m_carryLength += head.size();
        }
        loadChunkBefore(m_chunkStart);
        if (m_chunk.isEmpty()) {
            m_done = true; // the file shrank under us
        }
    }
    return std::nullopt;
}

ForwardLineScanner::ForwardLineScanner(int fd, qint64 start, qint64 end, QString path)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_readPosition(start)
    , m_end(end)
    , m_consumed(start) {}

std::optional<LogLine> ForwardLineScanner::next() {
    for (;;) {
        const char* begin = m_buffer.constData() + m_bufferStart;
        const qsizetype available = m_buffer.size() - m_bufferStart;
        if (const void* found = std::memchr(begin, '\n', size_t(available))) {
            const qsizetype length = static_cast<const char*>(found) - begin;
            LogLine line{m_consumed, length, QByteArrayView(begin, length)};
            m_bufferStart += length + 1;
            m_consumed += length + 1;
            return line;
        }
        if (m_readPosition >= m_end) {
            return std::nullopt;
        }
        const QByteArray chunk =
            readLogBytes(m_fd, m_readPosition, std::min(m_end - m_readPosition, kLogChunkSize), m_path);
        if (chunk.isEmpty()) {
            m_readPosition = m_end; // the file shrank under us
            return std::nullopt;
        }
        m_buffer.remove(0, m_bufferStart);
        m_bufferStart = 0;
        m_buffer.append(chunk);
        m_readPosition += chunk.size();
    }
}

namespace {

bool fileIsMissing(const QString& path) {
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENOENT;
}

} // namespace

std::optional<qint64> scanLogPageBackward(int fd, const QString& path, qint64 readableSize,
                                          std::optional<qint64> cursor, qint64 limit,
                                          const LogLineTaker& take) {
    const qint64 end = cursor ? std::min(*cursor, readableSize) : readableSize;
    if (limit <= 0 || end <= 0) {
        return std::nullopt;
    }
    BackwardLineScanner scanner(fd, end, path);
    qint64 collected = 0;
    std::optional<qint64> oldest;
    while (collected < limit) {
        const std::optional<LogLine> line = scanner.previous();
        if (!line) {
            break;
        }
        if (line->length > 0 && take(*line)) {
            ++collected;
            oldest = line->offset;
        }
    }
    if (oldest == 0) {
        return std::nullopt;
    }
    return oldest;
}

std::optional<qint64> scanLogPageBackward(const QString& path, qint64 readableSize,
                                          std::optional<qint64> cursor, qint64 limit,
                                          const LogLineTaker& take) {
    const qint64 end = cursor ? std::min(*cursor, readableSize) : readableSize;
    if (limit <= 0 || end <= 0 || fileIsMissing(path)) {
        return std::nullopt;
    }
    LogFileHandle file = LogFileHandle::openForReading(path);
    return scanLogPageBackward(file.get(), path, readableSize, cursor, limit, take);
}

std::optional<qint64> scanLogPageForward(const QString& path, qint64 readableSize,
                                         std::optional<qint64> cursor, qint64 limit,
                                         const LogLineTaker& take) {
    const qint64 start = cursor && *cursor >= 0 && *cursor <= readableSize ? *cursor : 0;
    if (limit < 1 || readableSize <= 0 || start >= readableSize || fileIsMissing(path)) {
        return std::nullopt;
    }
    LogFileHandle file = LogFileHandle::openForReading(path);
    ForwardLineScanner scanner(file.get(), start, readableSize, path);
    qint64 collected = 0;
    while (collected < limit) {
        const std::optional<LogLine> line = scanner.next();
        if (!line) {
            break;
        }
        if (line->length > 0 && take(*line)) {
            ++collected;
        }
    }
    if (!scanner.hasBufferedBytes() && (scanner.consumed() >= readableSize || collected < limit)) {
        return std::nullopt;
    }
    return scanner.consumed();
}

} // namespace mivo
