#pragma once

#include <QString>
#include <memory>

namespace mivo {

/// The lock that keeps a second Mivo of the same user from running: an advisory lock (flock)
/// on one file, held for the life of the process and dropped by the kernel when it ends, also
/// when it is killed. Taken before anything touches the rules file, so that two processes never
/// write it, whatever the bus does.
class InstanceLock final {
public:
    enum class Result {
        acquired,
        /// Another process holds it.
        heldElsewhere,
        /// The lock file could not be opened; the reason is in `error`.
        failed,
    };

    /// $XDG_RUNTIME_DIR/Mivo/instance.lock; without a usable runtime folder, "instance.lock"
    /// in `fallbackFolder` (the application folder).
    static QString standardPath(const QString& fallbackFolder);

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
