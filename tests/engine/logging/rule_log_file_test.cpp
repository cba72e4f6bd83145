#include "engine/logging/rule_log_file.h"
#include "storage/storage_file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace mivo {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

unsigned mode(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

/// `count` lines of `length` bytes each with their line feed, numbered from `first`.
QByteArray numberedLines(int first, int count, int length = 100) {
    QByteArray bytes;
    for (int n = first; n < first + count; ++n) {
        bytes += QByteArray::number(n).leftJustified(length - 1, '.') + '\n';
    }
    return bytes;
}

class RuleLogFileTest : public ::testing::Test {
protected:
    QString directory() const { return m_root.filePath("Logs"); }
    QString path() const { return directory() + "/logs.jsonl"; }
    RuleLogFile makeFile(qint64 cap) { return RuleLogFile(directory(), "logs.jsonl", cap); }
    void seed(const QByteArray& bytes) {
        QDir().mkpath(directory());
        writeAll(path(), bytes);
    }

    QTemporaryDir m_root;
};

TEST_F(RuleLogFileTest, OpeningCreatesAPrivateFolderAndFile) {
    RuleLogFile file = makeFile(1000);
    file.open();
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(mode(directory()), 0700);
    EXPECT_EQ(mode(path()), 0600);
    file.append("first");
    file.append("second");
    EXPECT_EQ(readAll(path()), "first\nsecond\n");
    EXPECT_EQ(file.size(), 13);
}

TEST_F(RuleLogFileTest, OpeningCutsATornLastLineBackToTheLastLineFeed) {
    struct Case {
        const char* name;
        QByteArray content;
        QByteArray kept;
    };
    const std::vector<Case> cases{
        {"whole lines", "a\nb\n", "a\nb\n"},
        {"torn last line", "a\nb\n{\"timest", "a\nb\n"},
        {"only a fragment", "{\"timest", ""},
        {"torn line longer than a chunk", "a\n" + QByteArray(70'000, 'x'), "a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.content);
        RuleLogFile file = makeFile(1'000'000);
        file.open();
        EXPECT_EQ(file.size(), c.kept.size());
        file.append("next");
        EXPECT_EQ(readAll(path()), c.kept + "next\n");
    }
}

TEST_F(RuleLogFileTest, TrimKeepsTheNewestWholeLinesWithinTheCap) {
    const QByteArray invalidUtf8 = QByteArray("\xff\xfe\xc3", 3).leftJustified(99, '\x80') + '\n';
    struct Case {
        const char* name;
        qint64 cap;
        QByteArray content;
        QByteArray appended;
        QByteArray kept;
        qint64 threshold;
    };
    const std::vector<Case> cases{
        {"1,500 bytes of 100-byte lines, cap 1,000", 1000, numberedLines(1, 15),
         numberedLines(16, 1).chopped(1), numberedLines(7, 10), 1000 + 65'536},
        {"not above the cap", 1000, numberedLines(1, 9), numberedLines(10, 1).chopped(1),
         numberedLines(1, 10), 1000},
        {"a line longer than the cap survives alone", 1000, numberedLines(1, 5), QByteArray(2000, 'L'),
         QByteArray(2000, 'L') + '\n', 2001 + 65'536},
        {"blank lines go", 10, "aaa\n\nbbb\n\n\n", "c", "aaa\nbbb\nc\n", 10 + 65'536},
        {"a line that does not fit ends the walk", 10, "a\nbbbbbbb\ncc\n", "d", "cc\nd\n", 10 + 65'536},
        {"invalid UTF-8", 1000, invalidUtf8.repeated(15), invalidUtf8.chopped(1), invalidUtf8.repeated(10),
         1000 + 65'536},
        {"a cap of 0 keeps the newest line", 0, "a\nb\n", "newest", "newest\n", 7 + 65'536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.content);
        RuleLogFile file = makeFile(c.cap);
        file.open();
        file.append(c.appended);
        file.trimIfNeeded();
        EXPECT_EQ(readAll(path()), c.kept);
        EXPECT_EQ(file.size(), c.kept.size());
        EXPECT_EQ(file.nextTrimThreshold(), c.threshold);
        // The handle follows the new file.
        file.append("after");
        EXPECT_EQ(readAll(path()), c.kept + "after\n");
    }
}

TEST_F(RuleLogFileTest, TrimWorksThroughFilesLargerThanAChunk) {
    // 3,000 lines of 100 bytes: the walk and the copy both cross several chunks.
    seed(numberedLines(1, 3000));
    RuleLogFile file = makeFile(150'000);
    file.open();
    file.append(numberedLines(3001, 1).chopped(1));
    file.trimIfNeeded();
    EXPECT_EQ(readAll(path()), numberedLines(1502, 1500));
    EXPECT_EQ(file.nextTrimThreshold(), 150'000 + 65'536);
}

TEST_F(RuleLogFileTest, AnAppendThatFailsPartWayIsCutBackToTheCountedSize) {
    seed("a\nb\n");
    RuleLogFile file = makeFile(1000);
    file.open();
    // The file may grow by the line's bytes but not by its line feed.
    const QByteArray line = "a line whose line feed does not fit";
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit original;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit limited = original;
    limited.rlim_cur = rlim_t(4 + line.size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        file.append(line);
    } catch (const StorageFileError& error) {
        failed = true;
        EXPECT_EQ(error.operation(), StorageFileOperation::write);
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(failed);
    EXPECT_EQ(file.size(), 4);
    EXPECT_EQ(readAll(path()), "a\nb\n");
    file.append("c");
    EXPECT_EQ(readAll(path()), "a\nb\nc\n");
}

TEST_F(RuleLogFileTest, AppendingWithoutAHandleFails) {
    RuleLogFile file = makeFile(1000);
    EXPECT_THROW(file.append("x"), StorageFileError);
    EXPECT_FALSE(QFileInfo::exists(path()));
}

} // namespace
} // namespace mivo
