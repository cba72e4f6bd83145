#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mivo {

// Byte-level walks over the lines of the execution log: one line per line feed, read in
// chunks of 64 KiB so that a file of any size is never held whole. Blocking; never on the main
// thread. Read errors throw StorageFileError (read).

/// Bytes the log is read in.
inline constexpr qint64 kLogChunkSize = 65'536;

/// A file opened for reading (or, for the writer, for appending), closed when it goes out of
/// scope.
class LogFileHandle final {
public:
    LogFileHandle() = default;
    explicit LogFileHandle(int fd)
        : m_fd(fd) {}
    ~LogFileHandle() { close(); }
    LogFileHandle(LogFileHandle&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    LogFileHandle& operator=(LogFileHandle&& other) noexcept;
    LogFileHandle(const LogFileHandle&) = delete;
    LogFileHandle& operator=(const LogFileHandle&) = delete;

    /// Opens `path` read-only. Throws StorageFileError (open).
    static LogFileHandle openForReading(const QString& path);

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    /// Returns the errno of a failed close, 0 otherwise.
    int close();

private:
    int m_fd = -1;
};

/// Reads exactly `length` bytes at `offset` (fewer only at the end of the file). Throws
/// StorageFileError (read) naming `path`.
QByteArray readLogBytes(int fd, qint64 offset, qint64 length, const QString& path);

/// One line: where it starts and its bytes without the line feed. `bytes` views the scanner's
/// buffers and stays valid until the scanner moves on.
struct LogLine {
    qint64 offset = 0;
    qint64 length = 0;
    QByteArrayView bytes;
};

/// The lines before an end offset, newest first. The piece after the last line feed before the
/// end counts as a line too (a cursor inside a line gives that line's fragment); a line feed
/// right before the end only ends the newest line. A line longer than a chunk is gathered
/// across the chunks it spans; only it and the current chunk are held.
class BackwardLineScanner final {
public:
    /// `keepBytes` false gives offsets and lengths only: a line that spans chunks is not
    /// gathered, and its `bytes` stay empty.
    BackwardLineScanner(int fd, qint64 end, QString path, bool keepBytes = true);

    /// The next older line, or none once the line at offset 0 was given.
    std::optional<LogLine> previous();

private:
    void loadChunkBefore(qint64 end);
    LogLine finishLine(qint64 offset, QByteArrayView head);

    int m_fd;
    QString m_path;
    bool m_keepBytes;
    bool m_done = false;
    qint64 m_chunkStart = 0;
    QByteArray m_chunk;
    /// The unscanned part of the chunk is [0, m_scanEnd).
    qsizetype m_scanEnd = 0;
    /// The part of the current line that lies after the chunk, newest piece first.
    std::vector<QByteArray> m_carry;
    qint64 m_carryLength = 0;
    QByteArray m_assembled;
};

/// The complete lines between a start and an end offset, oldest first. Bytes after the last
/// line feed before the end are left unconsumed, for a later read once their line is whole.
class ForwardLineScanner final {
public:
    ForwardLineScanner(int fd, qint64 start, qint64 end, QString path);

    /// The next complete line, or none when no further line feed lies before the end.
    std::optional<LogLine> next();
    /// The offset right after the last line given (its line feed included).
    qint64 consumed() const { return m_consumed; }
    /// Whether bytes after `consumed()` were read but not given out yet.
    bool hasBufferedBytes() const { return m_bufferStart < m_buffer.size(); }

private:
    int m_fd;
    QString m_path;
    qint64 m_readPosition;
    qint64 m_end;
    qint64 m_consumed;
    QByteArray m_buffer;
    qsizetype m_bufferStart = 0;
};

/// Called for each line a page read passes; returns whether the line was collected (a line
/// that is empty, cut off, undecodable or filtered out does not count).
using LogLineTaker = std::function<bool(const LogLine& line)>;

/// Reads lines backwards from `cursor` (the readable end without one, or when it lies beyond
/// it) until `limit` lines were collected or the start of the file was reached. Returns the
/// next older page's cursor: the smallest offset of a collected line, none when none was
/// collected or that line starts the file. Reads nothing for a limit below 1, a readable
/// size of 0 or a missing file.
std::optional<qint64> scanLogPageBackward(const QString& path, qint64 readableSize,
                                          std::optional<qint64> cursor, qint64 limit,
                                          const LogLineTaker& take);
/// The same over a file already open (`path` only names it in errors).
std::optional<qint64> scanLogPageBackward(int fd, const QString& path, qint64 readableSize,
                                          std::optional<qint64> cursor, qint64 limit,
                                          const LogLineTaker& take);

/// Reads complete lines forwards from `cursor` (the start of the file without one, or when it
/// lies beyond the readable size) until `limit` lines were collected or the readable size was
/// reached. Returns where the next forward read continues when it cannot simply continue at
/// the readable size: after the last line taken when the limit stopped the read early, or at
/// the start of a line not yet complete.
std::optional<qint64> scanLogPageForward(const QString& path, qint64 readableSize,
                                         std::optional<qint64> cursor, qint64 limit,
                                         const LogLineTaker& take);

} // namespace mivo
