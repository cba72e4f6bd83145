#pragma once

#include "platform/script_command_listener.h"

#include <QStringList>
#include <chrono>

namespace mivo {

/// What a second start says and exits with once it handed over to the running Mivo.
struct InstanceHandover {
    /// 0 when the running Mivo took every link (or, without links, opened its window).
    int exitCode = 0;
    /// One line for standard error; empty when everything was taken.
    QString message;
};

/// The links among a start's arguments: its "mivo:" links (the scheme in any case). Nothing else
/// reaches the import, whatever `answerCommandLine` let through.
QStringList linkArguments(const QStringList& arguments);

/// Hands a second start's links to the Mivo that holds the instance lock, through its `OpenUrls`
/// bus method (`handOverLinks`: in calls of at most 16, up to 64), and says how that went: links
/// it did not take, a Mivo that cannot be reached from here (another session bus, none at all) or
/// that did not answer end the start with a sentence and a non-zero exit. Runs in a process that
/// starts no application of its own.
InstanceHandover handOverToRunningInstance(const QStringList& links);

/// The second start's answer for what `handOverLinks` found.
InstanceHandover handOverAnswer(const LinkHandOver& handOver, std::chrono::milliseconds bound);

} // namespace mivo
