#include "platform/instance_lock.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST(InstanceLock, TheRuntimeFolderIsPreferredOverTheDataFolder) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(InstanceLock::standardPath(QStringLiteral("/data/Mivo")),
              QDir(runtime.path()).filePath(QStringLiteral("Mivo/instance.lock")));
    qputenv("XDG_RUNTIME_DIR", "relative/folder");
    EXPECT_EQ(InstanceLock::standardPath(QStringLiteral("/data/Mivo")),
              QStringLiteral("/data/Mivo/instance.lock"));
    qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
} // namespace mivo
