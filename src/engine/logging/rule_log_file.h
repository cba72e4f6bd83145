#pragma once

#include "engine/logging/log_line_scanner.h"

#include <QByteArrayView>
#include <QString>

namespace mivo {

/// The execution log file as its one writer sees it: a handle open for appending, the size the
/// writer counted, and the size above which the oldest lines are cut away. Every line the file
/// holds ends with a line feed: a torn last line (a crash mid-write) is cut back when the file
/// is opened, and a failed append is cut back at once, so no later line fuses with a fragment.
///
/// Blocking; used only on the writer's queue. Failures throw StorageFileError.
class RuleLogFile final {
public:
    RuleLogFile(QString directory, QString fileName, qint64 maximumTotalBytes);

    const QString& path() const { return m_path; }
    bool isOpen() const { return m_handle.isOpen(); }
    /// The bytes of the file as counted: measured when it is opened, then kept by arithmetic.
    qint64 size() const { return m_size; }
    /// The file is trimmed once its size is above this: the cap at first, then the size left
    /// by the last trim (at least the cap) plus a slack.
    qint64 nextTrimThreshold() const { return m_nextTrimThreshold; }

    /// Creates the folder (private to the user) and the file (0600) when missing, cuts a torn
    /// last line back to the last line feed, measures the file and opens it for appending.
    void open();
    /// Appends `line` (which holds no line feed) and one line feed. When the bytes do not all
    /// reach the file, it is cut back to its counted size; when even that fails, the handle is
    /// dropped so that the next open repairs the file.
    void append(QByteArrayView line);
    /// Above the threshold: keeps the newest whole lines that fit within the cap (the newest
    /// always, whatever its size; the first older line that does not fit ends the walk), drops
    /// blank lines, and replaces the file by the result in one step. Works on bytes at line
    /// feeds, streaming, so any content is trimmed and nothing is read whole. A failure before
    /// the replacement leaves file, handle and threshold as they were; a failure to reopen
    /// after it leaves no handle.
    void trimIfNeeded();

private:
    struct Retained {
        qint64 from = 0;
        qint64 bytes = 0;
    };
    Retained planTrim(int fd) const;
    /// Writes the retained lines into a new hidden file beside the log and returns its path.
    QString writeTrimmedCopy(int fd, const Retained& retained, qint64& written) const;

    QString m_directory;
    QString m_path;
    qint64 m_maximumTotalBytes;
    LogFileHandle m_handle;
    qint64 m_size = 0;
    qint64 m_nextTrimThreshold;
};

} // namespace mivo
