#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

namespace mivo {

/// The fields of a process's /proc/<pid>/stat line that this program reads.
struct ProcessStat {
    /// Field 3: 'R' running, 'S' sleeping, 'Z' ended but not yet reaped, and so on.
    char state = 0;
    /// Field 4.
    qint64 parentProcess = 0;
    /// Field 22: when the process started, in clock ticks after boot. With the pid it names one
    /// process, since a pid is given again only to a process started later.
    qint64 startTicks = 0;
};

/// Reads a /proc/<pid>/stat line, "pid (command) state ppid …". The command, in parentheses,
/// may itself hold spaces and parentheses, so the fields are counted from the last ')'. None
/// when the line ends before field 22 or a field read is not a number.
std::optional<ProcessStat> parseProcessStat(QByteArrayView line);

/// The stat line of process `pid`, parsed; none when no such process runs (or it cannot be
/// read). Blocks for one small read of /proc.
std::optional<ProcessStat> readProcessStat(qint64 pid);

} // namespace mivo
