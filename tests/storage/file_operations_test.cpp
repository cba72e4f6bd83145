#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace mivo {
namespace {

int errnoOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const StorageFileError& error) {
        return error.errorNumber();
    }
    return 0;
}

TEST(FileOperationsTest, NewItemsNeverReplaceAnything) {
    QTemporaryDir dir;
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    createFolder(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QString file = dir.filePath(QStringLiteral("folder/file"));
    createEmptyFile(file);
    EXPECT_EQ(QFileInfo(file).size(), 0);

    EXPECT_EQ(errnoOf([&] { createFolder(folder); }), EEXIST);
    EXPECT_EQ(errnoOf([&] { createEmptyFile(file); }), EEXIST);
    EXPECT_EQ(errnoOf([&] { createEmptyFile(dangling); }), EEXIST);
    EXPECT_EQ(errnoOf([&] { createFolder(dangling); }), EEXIST);
    EXPECT_EQ(errnoOf([&] { createFolder(dir.filePath(QStringLiteral("missing/child"))); }), ENOENT);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));

    const std::optional<FileAttributes> link = entryAttributes(dangling);
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymbolicLink);
    EXPECT_TRUE(
        entryAttributes(folder)->isSameItem(readFileAttributes(dir.filePath(QStringLiteral("folder/.")))));
}

TEST(FileOperationsTest, ATreeIsRemovedWithoutFollowingItsLinks) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("tree/inner/deeper"));
    QDir(dir.path()).mkpath(QStringLiteral("outside"));
    QFile kept(dir.filePath(QStringLiteral("outside/kept.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")),
                            dir.filePath(QStringLiteral("tree/inner/link"))));
    QFile inner(dir.filePath(QStringLiteral("tree/inner/deeper/.hidden")));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();

    removeTree(dir.filePath(QStringLiteral("tree/")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("tree"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("outside/kept.txt"))));
    // A link itself goes, never what it points to.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("alone"))));
    removeTree(dir.filePath(QStringLiteral("alone")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("outside/kept.txt"))));
    EXPECT_EQ(errnoOf([&] { removeTree(dir.filePath(QStringLiteral("outside/missing/x"))); }), ENOENT);
}

TEST(FileOperationsTest, ContainmentIsJudgedOnDisk) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("a/b/c"));
    QDir(dir.path()).mkpath(QStringLiteral("other"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("a/b")), dir.filePath(QStringLiteral("other/link"))));
    const QString a = dir.filePath(QStringLiteral("a"));
    EXPECT_TRUE(folderContainsOrIs(a, a));
    EXPECT_TRUE(folderContainsOrIs(a, dir.filePath(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(folderContainsOrIs(a, dir.filePath(QStringLiteral("other/link/c"))));
    EXPECT_FALSE(folderContainsOrIs(dir.filePath(QStringLiteral("a/b")), a));
    EXPECT_FALSE(folderContainsOrIs(a, dir.filePath(QStringLiteral("other"))));
    EXPECT_EQ(errnoOf([&] { folderContainsOrIs(a, dir.filePath(QStringLiteral("missing"))); }), ENOENT);
}

} // namespace
} // namespace mivo
