#include "engine/logging/log_line_scanner.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace mivo {
namespace {

struct ExpectedLine {
    qint64 offset;
    QByteArray bytes;
};

/// The lines of `content` before `end` the simple way: split at line feeds, the piece after the
/// last one counting as a line when it is not empty.
std::vector<ExpectedLine> splitBefore(const QByteArray& content, qint64 end) {
    std::vector<ExpectedLine> lines;
    qint64 start = 0;
    for (qint64 i = 0; i < end; ++i) {
        if (content[i] == '\n') {
            lines.push_back({start, content.mid(start, i - start)});
            start = i + 1;
        }
    }
    if (start < end) {
        lines.push_back({start, content.mid(start, end - start)});
    }
    return lines;
}

class LogLineScannerTest : public ::testing::Test {
protected:
    /// Lines of lengths around the chunk size, empty ones and one of 200,000 bytes, so that
    /// lines start and end on, just before and just after chunk boundaries.
    void SetUp() override {
        std::mt19937 random(7);
        const std::vector<qint64> lengths{10, 0, 65'535, 0, 0, 65'536, 1, 65'537, 200'000, 3, 65'534, 12};
        for (qint64 length : lengths) {
            for (qint64 i = 0; i < length; ++i) {
                m_content.append(char('a' + random() % 26));
            }
            m_content.append('\n');
        }
        m_path = m_folder.filePath("log");
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m_content);
        file.close();
        m_handle = LogFileHandle::openForReading(m_path);
    }

    QTemporaryDir m_folder;
    QString m_path;
    QByteArray m_content;
    LogFileHandle m_handle;
};

TEST_F(LogLineScannerTest, BackwardScanGivesEveryLineBeforeAnyEndNewestFirst) {
    // Ends at line starts, inside lines, right after line feeds and on chunk boundaries.
    const qint64 size = m_content.size();
    std::vector<qint64> ends{0,
                             1,
                             11,
                             12,
                             size,
                             size - 1,
                             size - 13,
                             size - kLogChunkSize,
                             size - kLogChunkSize - 1,
                             kLogChunkSize,
                             2 * kLogChunkSize + 7};
    for (qint64 end : ends) {
        SCOPED_TRACE("end " + std::to_string(end));
        std::vector<ExpectedLine> expected = splitBefore(m_content, end);
        BackwardLineScanner scanner(m_handle.get(), end, m_path);
        for (auto line = expected.rbegin(); line != expected.rend(); ++line) {
            const std::optional<LogLine> scanned = scanner.previous();
            ASSERT_TRUE(scanned);
            EXPECT_EQ(scanned->offset, line->offset);
            EXPECT_EQ(scanned->length, line->bytes.size());
            EXPECT_TRUE(scanned->bytes == line->bytes);
        }
        EXPECT_FALSE(scanner.previous());
    }
}

TEST_F(LogLineScannerTest, BackwardScanWithoutBytesStillMeasuresLines) {
    std::vector<ExpectedLine> expected = splitBefore(m_content, m_content.size());
    BackwardLineScanner scanner(m_handle.get(), m_content.size(), m_path, false);
    for (auto line = expected.rbegin(); line != expected.rend(); ++line) {
        const std::optional<LogLine> scanned = scanner.previous();
        ASSERT_TRUE(scanned);
        EXPECT_EQ(scanned->offset, line->offset);
        EXPECT_EQ(scanned->length, line->bytes.size());
    }
    EXPECT_FALSE(scanner.previous());
}

TEST_F(LogLineScannerTest, ForwardScanGivesCompleteLinesAndLeavesATornTail) {
    const qint64 size = m_content.size();
    for (qint64 start : {qint64(0), qint64(11), qint64(12), kLogChunkSize}) {
        for (qint64 end : {size, size - 5}) {
            SCOPED_TRACE("from " + std::to_string(start) + " to " + std::to_string(end));
            std::vector<ExpectedLine> expected;
            qint64 lineStart = start;
            for (qint64 i = start; i < end; ++i) {
                if (m_content[i] == '\n') {
                    expected.push_back({lineStart, m_content.mid(lineStart, i - lineStart)});
                    lineStart = i + 1;
                }
            }
            ForwardLineScanner scanner(m_handle.get(), start, end, m_path);
            for (const ExpectedLine& line : expected) {
                const std::optional<LogLine> scanned = scanner.next();
                ASSERT_TRUE(scanned);
                EXPECT_EQ(scanned->offset, line.offset);
                EXPECT_TRUE(scanned->bytes == line.bytes);
            }
            EXPECT_FALSE(scanner.next());
            EXPECT_EQ(scanner.consumed(), lineStart);
            EXPECT_EQ(scanner.hasBufferedBytes(), lineStart < end);
        }
    }
}

} // namespace
} // namespace mivo

namespace mivo {
namespace {

/// A log of `count` short numbered lines.
class LogPageScanTest : public ::testing::Test {
protected:
    void write(const QByteArray& content) {
        m_content = content;
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static QByteArray numbered(int from, int count) {
        QByteArray bytes;
        for (int n = from; n < from + count; ++n) {
            bytes += "line " + QByteArray::number(n) + '\n';
        }
        return bytes;
    }
    /// Takes every line that is not "skip".
    LogLineTaker collector() {
        return [this](const LogLine& line) {
            if (line.bytes == "skip") {
                return false;
            }
            m_taken.push_back(line.bytes.toByteArray());
            return true;
        };
    }

    QTemporaryDir m_folder;
    QString m_path = m_folder.filePath("logs.jsonl");
    QByteArray m_content;
    std::vector<QByteArray> m_taken;
};

TEST_F(LogPageScanTest, BackwardPagesWalkTheFileToItsStart) {
    write(numbered(1, 500));
    const qint64 size = m_content.size();
    std::optional<qint64> cursor;
    std::vector<std::size_t> pageSizes;
    do {
        const std::size_t before = m_taken.size();
        cursor = scanLogPageBackward(m_path, size, cursor, 160, collector());
        pageSizes.push_back(m_taken.size() - before);
        if (cursor) {
            // The cursor is the start of the oldest line taken.
            EXPECT_EQ(m_content.mid(*cursor).left(m_taken.back().size()), m_taken.back());
        }
    } while (cursor);
    EXPECT_EQ(pageSizes, (std::vector<std::size_t>{160, 160, 160, 20}));
    EXPECT_EQ(m_taken.front(), "line 500");
    EXPECT_EQ(m_taken.back(), "line 1");
}

TEST_F(LogPageScanTest, BackwardReadsStayWithinTheReadableSizeAndSkipWhatIsNotTaken) {
    write("skip\nline 1\nskip\n\nline 2\nline 3 not yet counted\n");
    const qint64 readable = m_content.indexOf("line 3");
    // A cursor beyond the readable size reads back from the readable end.
    EXPECT_EQ(scanLogPageBackward(m_path, readable, readable + 1000, 10, collector()), 5);
    EXPECT_EQ(m_taken, (std::vector<QByteArray>{"line 2", "line 1"}));
    // Only a matching line that starts the file ends the paging.
    m_taken.clear();
    write("line 1\nline 2\n");
    EXPECT_EQ(scanLogPageBackward(m_path, m_content.size(), std::nullopt, 10, collector()), std::nullopt);
    // Nothing is read for a limit of 0, a readable size of 0 or a missing file.
    EXPECT_EQ(scanLogPageBackward(m_path, m_content.size(), std::nullopt, 0, collector()), std::nullopt);
    EXPECT_EQ(scanLogPageBackward(m_path, 0, std::nullopt, 10, collector()), std::nullopt);
    EXPECT_EQ(scanLogPageBackward(m_folder.filePath("missing"), 100, std::nullopt, 10, collector()),
              std::nullopt);
    EXPECT_EQ(m_taken.size(), 2u);
}

TEST_F(LogPageScanTest, ForwardReadsSayWhereTheNextReadGoesOn) {
    write(numbered(1, 3));
    const qint64 size = m_content.size();
    const qint64 third = m_content.indexOf("line 3");
    struct Case {
        const char* name;
        std::optional<qint64> cursor;
        qint64 readable;
        qint64 limit;
        std::vector<QByteArray> taken;
        std::optional<qint64> next;
    };
    const std::vector<Case> cases{
        {"everything up to the end", 0, size, 10, {"line 1", "line 2", "line 3"}, std::nullopt},
        {"stopped by the limit", 0, size, 2, {"line 1", "line 2"}, third},
        {"limit reached at the end", 0, size, 3, {"line 1", "line 2", "line 3"}, std::nullopt},
        {"a line not yet complete", 0, size - 1, 10, {"line 1", "line 2"}, third},
        {"from the end", size, size, 10, {}, std::nullopt},
        {"a cursor beyond the end starts over", size + 5, size, 1, {"line 1"}, third - 7},
        {"no cursor", std::nullopt, size, 10, {"line 1", "line 2", "line 3"}, std::nullopt},
        {"a limit of 0", 0, size, 0, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_taken.clear();
        EXPECT_EQ(scanLogPageForward(m_path, c.readable, c.cursor, c.limit, collector()), c.next);
        EXPECT_EQ(m_taken, c.taken);
    }
}

} // namespace
} // namespace mivo
