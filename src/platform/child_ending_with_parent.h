#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <sys/types.h>
#include <variant>

namespace mivo {

/// A child's program and arguments.
struct ChildCommand {
    QString program;
    QStringList arguments;
};

/// `program` with `arguments`, started so that the child ends with Mivo: through setpriv
/// (util-linux), which sets the parent-death signal (SIGKILL) in the child and then becomes
/// `program` (found on PATH), keeping its pid. A child left running after Mivo was killed, or
/// after it lost its display, would otherwise run on under another parent. The signal comes
/// when the thread that started the child ends: start it from a thread that lives as long as
/// Mivo does (the main thread). A `program` that cannot be run is setpriv's complaint on
/// standard error and a nonzero exit, not a failure to start.
inline ChildCommand childEndingWithParent(const QString& program, const QStringList& arguments) {
    return {
        QStringLiteral("/usr/bin/setpriv"),
        QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("KILL"), QStringLiteral("--"), program} +
            arguments};
}

/// Ends a whole process group with Mivo, however Mivo ends (killed, or gone with its display):
/// the members a child of ours leaves in its group (a shell's commands, their own children) are
/// out of reach of its parent-death signal. One guard program for all groups, started on the
/// first use, in a group of its own and deaf to the signals a session or a terminal sends, holds
/// one end of a socket of which Mivo holds the other: each guarded group is told to it, and once
/// Mivo has ended (the kernel closes Mivo's end, whichever thread started the guard) it sends
/// SIGKILL to every group still guarded. While the object lives its group is guarded; destroying
/// it takes the group off again and leaves it as it is. A guard that ended (killed, say) is
/// replaced as soon as the main loop sees its end, or on the next start, with every group still
/// guarded. Main thread.
class ProcessGroupGuard final {
public:
    /// The guard program's path, kept once found. Throws HelperMissingError.
    static const QString& program();

    /// Guards `group`, or says why it could not.
    static std::variant<std::unique_ptr<ProcessGroupGuard>, QString> start(pid_t group);

    ~ProcessGroupGuard();
    ProcessGroupGuard(const ProcessGroupGuard&) = delete;
    ProcessGroupGuard& operator=(const ProcessGroupGuard&) = delete;

private:
    explicit ProcessGroupGuard(pid_t group)
        : m_group(group) {}

    pid_t m_group;
};

} // namespace mivo
