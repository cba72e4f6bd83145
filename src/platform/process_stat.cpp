#include "platform/process_stat.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace mivo {

std::optional<ProcessStat> parseProcessStat(QByteArrayView line) {
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 > line.size() || line.at(close + 1) != ' ') {
        return std::nullopt;
    }
    // From field 3 (the state) on: field n at index n - 3.
    const QList<QByteArray> fields = line.sliced(close + 2).toByteArray().trimmed().split(' ');
    if (fields.size() < 20 || fields[0].size() != 1) {
        return std::nullopt;
    }
    bool parentOK = false;
    bool startOK = false;
    ProcessStat stat;
    stat.state = fields[0].at(0);
    stat.parentProcess = fields[1].toLongLong(&parentOK);
    stat.startTicks = fields[19].toLongLong(&startOK);
    if (!parentOK || !startOK) {
        return std::nullopt;
    }
    return stat;
}

std::optional<ProcessStat> readProcessStat(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The command is at most 16 bytes and the 52 fields are numbers: far below a page.
    return parseProcessStat(file.read(4096));
}

} // namespace mivo
