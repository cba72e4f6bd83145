#pragma once

#include <QString>
#include <memory>

namespace mivo {

/// The lock that keeps a second Mivo on the same rules file from running: an advisory lock
/// (flock) on one file beside the rules, held for the life of the process and dropped by the
/// kernel when it ends, also when it is killed. Taken before anything touches the rules file, so
/// that two processes never write it, whatever the bus or the environment of a start.
class InstanceLock final {
public:
    enum class Result {
        acquired,
        /// Another process holds it.
        heldElsewhere,
        /// The lock file could not be opened; the reason is in `error`.
        failed,
    };

    /// "instance.lock" in `applicationFolder`, the folder that holds the rules. Not the session's
    /// runtime folder: a start from a shell without $XDG_RUNTIME_DIR (`su`, `sudo -u`, cron, a
    /// launcher that cleans the environment) would take another lock there and run a second
    /// Mivo on the same rules file; every start of the same user and data folder finds this one.
    static QString standardPath(const QString& applicationFolder);

    /// Creates the lock file's folder (mode 0700) and tries the lock without waiting.
    static std::unique_ptr<InstanceLock> tryAcquire(const QString& path, Result& result, QString& error);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    const QString& path() const { return m_path; }

private:
    InstanceLock(int descriptor, QString path);

    int m_descriptor;
    QString m_path;
};

} // namespace mivo
