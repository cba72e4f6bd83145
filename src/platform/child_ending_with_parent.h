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
/// out of reach of its parent-death signal. A small guard program, in a group of its own, waits
/// on a pidfd of Mivo, which fires once the whole process has ended whichever thread started the
/// guard, and then sends SIGKILL to the group. While the object lives the group is guarded;
/// destroying it ends the guard (reaped from the main loop, or by the adopted-child reaper) and
/// leaves the group as it is. Main thread.
class ProcessGroupGuard final {
public:
    /// The guard program's path, found once. Throws HelperMissingError.
    static const QString& program();

    /// Starts the guard of `group`, or says why it could not.
    static std::variant<std::unique_ptr<ProcessGroupGuard>, QString> start(pid_t group);

    ~ProcessGroupGuard();
    ProcessGroupGuard(const ProcessGroupGuard&) = delete;
    ProcessGroupGuard& operator=(const ProcessGroupGuard&) = delete;

    /// The guard's own pid.
    pid_t pid() const { return m_pid; }

private:
    ProcessGroupGuard(pid_t pid, int pidFd)
        : m_pid(pid)
        , m_pidFd(pidFd) {}

    pid_t m_pid;
    int m_pidFd;
};

} // namespace mivo
