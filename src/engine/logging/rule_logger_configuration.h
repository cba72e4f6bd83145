#pragma once

#include "storage/storage_locations.h"

#include <QString>

namespace mivo {

/// Where the execution log lives and how far the log file and the in-memory tracking of runs
/// may grow. Copied into the logger and its writer when they are built; never changed after.
struct RuleLoggerConfiguration {
    /// The log folder ("Logs" in the application folder).
    QString directory;
    QString fileName = QStringLiteral("logs.jsonl");
    /// The size cap of a trim; also the first trim threshold.
    qint64 maximumTotalBytes = 104'857'600;
    qint64 maximumInMemoryEntriesPerExecution = 4096;
    qint64 maximumTrackedExecutions = 256;

    /// The log file: `directory` + `fileName`.
    QString filePath() const;

    /// The defaults, with the log folder of `locations`.
    static RuleLoggerConfiguration standard(const StorageLocations& locations);
};

/// How far the log file may grow above the cap before the next trim: a tenth of the cap, at
/// least 64 KiB and at most 4 MiB, so trims stay rare.
qint64 ruleLogTrimSlack(qint64 maximumTotalBytes);

} // namespace mivo
