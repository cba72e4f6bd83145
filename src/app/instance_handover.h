#pragma once

#include <QStringList>

namespace mivo {

/// What became of the links a second start handed to the running Mivo.
enum class InstanceHandover {
    /// The running Mivo took them (no links: it opened its main window).
    delivered,
    /// The running Mivo did not answer within the bound.
    noAnswer,
};

/// The links among a start's arguments: its "mivo:" links (the scheme in any case). Nothing else
/// reaches the import, whatever `answerCommandLine` let through.
QStringList linkArguments(const QStringList& arguments);

/// Hands a second start's links (at most 16, of 8 KiB each) to the Mivo that holds the
/// instance lock, through its `OpenUrls` bus method. Runs in a process that starts no
/// application of its own.
InstanceHandover handOverToRunningInstance(const QStringList& links);

} // namespace mivo
