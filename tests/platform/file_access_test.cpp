#include "platform/file_access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo {
namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

TEST(MakeOwnerOnlyFolder, LeavesARealFolderOfItsOwnerAt0700OrRefuses) {
    enum class Before { nothing, folder0755, linkToFolder, file };
    struct Case {
        const char* name;
        Before before;
        int error;
    };
    for (const Case& c :
         {Case{"a fresh path with missing parents", Before::nothing, 0},
          Case{"an existing 0755 folder", Before::folder0755, 0},
          Case{"a link to a folder", Before::linkToFolder, ELOOP}, Case{"a file", Before::file, ENOTDIR}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString target = QDir(root.path()).filePath(QStringLiteral("outer/inner/Mivo"));
        const QString other = QDir(root.path()).filePath(QStringLiteral("other"));
        if (c.before != Before::nothing) {
            ASSERT_TRUE(QDir().mkpath(QDir(root.path()).filePath(QStringLiteral("outer/inner"))));
        }
        switch (c.before) {
        case Before::nothing:
            break;
        case Before::folder0755:
            ASSERT_EQ(::mkdir(encoded(target).constData(), 0755), 0);
            ASSERT_EQ(::chmod(encoded(target).constData(), 0755), 0);
            break;
        case Before::linkToFolder:
            ASSERT_EQ(::mkdir(encoded(other).constData(), 0755), 0);
            ASSERT_EQ(::symlink(encoded(other).constData(), encoded(target).constData()), 0);
            break;
        case Before::file: {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            break;
        }
        }

        EXPECT_EQ(makeOwnerOnlyFolder(target), c.error);

        struct stat status {};
        ASSERT_EQ(::lstat(encoded(target).constData(), &status), 0);
        if (c.error == 0) {
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, mode_t(0700));
            EXPECT_EQ(status.st_uid, ::geteuid());
            EXPECT_EQ(checkOwnFolder(target), 0);
        } else {
            EXPECT_FALSE(S_ISDIR(status.st_mode)) << "what stood there is left as it was";
            EXPECT_EQ(checkOwnFolder(target), c.error);
        }
        if (c.before == Before::linkToFolder) {
            ASSERT_EQ(::stat(encoded(other).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, mode_t(0755)) << "the link's target keeps its mode";
        }
    }
}

} // namespace
} // namespace mivo
