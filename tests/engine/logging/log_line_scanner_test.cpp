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
