#include "platform/instance_lock.h"

#include "platform/file_access.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {

QString InstanceLock::standardPath(const QString& applicationFolder) {
    return QDir(applicationFolder).filePath(QStringLiteral("instance.lock"));
}

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const QString& path, Result& result, QString& error) {
    const QString folder = QFileInfo(path).absolutePath();
    // Mivo's own folder, owner-only like every other it makes; one an earlier version left open
    // to others is closed as well.
    if (const int code = makeOwnerOnlyFolder(folder); code != 0) {
        result = Result::failed;
        error = QStringLiteral("could not create %1: %2")
                    .arg(folder, QString::fromLocal8Bit(std::strerror(code)));
        return nullptr;
    }
    const QByteArray native = QFile::encodeName(path);
    const int descriptor = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        result = Result::failed;
        error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    int status = 0;
    do {
        status = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        const int code = errno;
        ::close(descriptor);
        if (code == EWOULDBLOCK) {
            result = Result::heldElsewhere;
            return nullptr;
        }
        result = Result::failed;
        error = QString::fromLocal8Bit(std::strerror(code));
        return nullptr;
    }
    result = Result::acquired;
    return std::unique_ptr<InstanceLock>(new InstanceLock(descriptor, path));
}

InstanceLock::InstanceLock(int descriptor, QString path)
    : m_descriptor(descriptor)
    , m_path(std::move(path)) {}

InstanceLock::~InstanceLock() { ::close(m_descriptor); }

} // namespace mivo
