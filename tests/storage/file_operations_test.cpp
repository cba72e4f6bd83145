#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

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

QByteArray patterned(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    }
    return bytes;
}

// Files of every size around the reader's and the copy's steps (long files are read in parts
// on several threads, from 8 MiB on), read whole and in blocks, and a pipe, whose size is known
// only at its end and which the kernel cannot copy on its own.
TEST(FileOperationsTest, WholeFilesAreReadAndCopiedWhateverTheirSize) {
    QTemporaryDir dir;
    const QDateTime modifiedAt(QDate(2024, 5, 6), QTime(7, 8, 9, 250), Qt::UTC);
    for (const qsizetype size : {0, 1, 65535, 65536, 65537, 300001, 8388607, 8388608, 9437187}) {
        const QString source = dir.filePath(QStringLiteral("source-%1").arg(size));
        const QByteArray bytes = patterned(size);
        writeFileAtomically(source, bytes, modifiedAt);
        EXPECT_EQ(readWholeFile(source), bytes) << size;
        QByteArray blocks;
        int shortBlocks = 0;
        readFileInBlocks(source, 65536, [&](QByteArrayView block) {
            shortBlocks += block.size() < 65536 ? 1 : 0;
            blocks += block;
        });
        EXPECT_EQ(blocks, bytes) << size;
        EXPECT_EQ(shortBlocks, size % 65536 == 0 ? 0 : 1) << size;
        const QString copy = dir.filePath(QStringLiteral("copy-%1").arg(size));
        copyFile(source, copy);
        EXPECT_EQ(readWholeFile(copy), bytes) << size;
        EXPECT_EQ(readFileAttributes(copy).modifiedAt, modifiedAt) << size;
    }

    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray streamed = patterned(200003);
    const auto feed = [&] {
        QFile writer(pipe);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
        writer.write(streamed);
    };
    std::thread reading(feed);
    EXPECT_EQ(readWholeFile(pipe), streamed);
    reading.join();
    std::thread copying(feed);
    copyFile(pipe, dir.filePath(QStringLiteral("piped")));
    copying.join();
    EXPECT_EQ(readWholeFile(dir.filePath(QStringLiteral("piped"))), streamed);
}

} // namespace
} // namespace mivo
