#include "platform/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace mivo {
namespace {

/// Whether a second open of the lock file gets the lock: flock locks belong to the open file,
/// so a second open conflicts with the first just as another process's would.
bool anotherOpenGetsTheLock(const QString& path) {
    InstanceLock::Result result = InstanceLock::Result::failed;
    QString error;
    const auto lock = InstanceLock::tryAcquire(path, result, error);
    EXPECT_NE(result, InstanceLock::Result::failed) << error.toStdString();
    return result == InstanceLock::Result::acquired;
}

TEST(InstanceLock, OneHolderAtATimeAndTheLockEndsWithIt) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Mivo/instance.lock"));
    InstanceLock::Result result = InstanceLock::Result::failed;
    QString error;
    auto lock = InstanceLock::tryAcquire(path, result, error);
    ASSERT_EQ(result, InstanceLock::Result::acquired) << error.toStdString();
    ASSERT_TRUE(lock);

    EXPECT_FALSE(anotherOpenGetsTheLock(path));
    lock.reset();
    EXPECT_TRUE(anotherOpenGetsTheLock(path));
}

TEST(InstanceLock, TheLockFolderIsOpenToItsOwnerOnly) {
    // A folder made here, and one an earlier start left open to others.
    for (const mode_t earlier : {mode_t(0), mode_t(0755)}) {
        SCOPED_TRACE(earlier);
        QTemporaryDir runtime;
        const QString folder = QDir(runtime.path()).filePath(QStringLiteral("Mivo"));
        if (earlier != 0) {
            ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), earlier), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), earlier), 0);
        }
        InstanceLock::Result result = InstanceLock::Result::failed;
        QString error;
        const auto lock = InstanceLock::tryAcquire(folder + QStringLiteral("/instance.lock"), result, error);
        ASSERT_EQ(result, InstanceLock::Result::acquired) << error.toStdString();
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode_t(0700));
    }
}

TEST(InstanceLock, EveryEnvironmentOfAStartFindsTheSameLock) {
    // A start from `su`, cron or a cleaned environment has no runtime folder, or another one.
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    for (const QByteArray& value : {runtime.path().toUtf8(), QByteArray("relative/folder"), QByteArray()}) {
        if (value.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", value);
        }
        EXPECT_EQ(InstanceLock::standardPath(QStringLiteral("/data/Mivo")),
                  QStringLiteral("/data/Mivo/instance.lock"))
            << value.toStdString();
    }
    if (wasSet) {
        qputenv("XDG_RUNTIME_DIR", saved);
    } else {
        qunsetenv("XDG_RUNTIME_DIR");
    }
}

} // namespace
} // namespace mivo
