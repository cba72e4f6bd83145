#include "engine/logging/rule_log_reader.h"

#include "engine/logging/log_line_scanner.h"
#include "model/json/json_coding.h"
#include "storage/storage_file_error.h"

#include <QLatin1StringView>
#include <algorithm>
#include <cerrno>
#include <limits>

namespace mivo {

namespace {

std::optional<qint64> offsetOf(const std::optional<RuleLoggerLogCursor>& cursor) {
    if (!cursor) {
        return std::nullopt;
    }
    return qint64(std::min<quint64>(cursor->offset, quint64(std::numeric_limits<qint64>::max())));
}

std::optional<RuleLoggerLogCursor> cursorAt(const std::optional<qint64>& offset) {
    if (!offset) {
        return std::nullopt;
    }
    return RuleLoggerLogCursor{quint64(*offset)};
}

/// The entry of one line; none for a line that does not decode (it counts for nothing).
std::optional<RuleLoggerStoredEntry> decodeLine(QByteArrayView bytes) {
    try {
        return RuleLoggerStoredEntry::fromJsonLine(bytes.toByteArray());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// What every line must hold, in its raw bytes, for an entry to match: a quick test that
/// spares decoding the lines that cannot match.
class LineFilter final {
public:
    LineFilter(const std::optional<QString>& query, const std::optional<QUuid>& run) {
        if (run) {
            m_run = uuidText(*run).toLatin1();
        }
        const QString trimmed = query ? query->trimmed() : QString();
        // A title is written as it stands except for JSON's escapes: a query free of the
        // escaped characters that the entry contains is found in the line's text as well.
        const bool escapeFree = std::none_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
            return c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('/') ||
                   c.unicode() < 0x20 || c.isSurrogate();
        });
        if (!trimmed.isEmpty() && escapeFree) {
            m_query = trimmed;
        }
    }

    bool mayMatch(QByteArrayView line) const {
        if (!m_run.isEmpty() && !QLatin1StringView(line.data(), line.size())
                                     .contains(QLatin1StringView(m_run), Qt::CaseInsensitive)) {
            return false;
        }
        if (!m_query.isEmpty() && !QString::fromUtf8(line).contains(m_query, Qt::CaseInsensitive)) {
            return false;
        }
        return true;
    }

private:
    QByteArray m_run;
    QString m_query;
};

} // namespace

bool matchesRuleLogFilter(const RuleLoggerStoredEntry& entry, const std::optional<QString>& query,
                          const std::optional<QUuid>& run) {
    if (run && entry.execution.id != *run) {
        return false;
    }
    if (!query) {
        return true;
    }
    const QString trimmed = query->trimmed();
    if (trimmed.isEmpty()) {
        return true;
    }
    return entry.rule.title.contains(trimmed, Qt::CaseInsensitive) ||
           uuidText(entry.rule.id).contains(trimmed, Qt::CaseInsensitive) ||
           uuidText(entry.execution.id).contains(trimmed, Qt::CaseInsensitive);
}

namespace {

/// A backward page read through `scan` (a scanLogPageBackward over a path or a handle).
template <typename Scan>
RuleLoggerLogPage readPageBackward(const Scan& scan, qint64 readableSize, const std::optional<QString>& query,
                                   const std::optional<QUuid>& run) {
    RuleLoggerLogPage page;
    page.endCursor = RuleLoggerLogCursor{quint64(std::max<qint64>(readableSize, 0))};
    const LineFilter filter(query, run);
    std::vector<RuleLoggerStoredEntry> newestFirst;
    page.nextCursor = cursorAt(scan([&](const LogLine& line) {
        if (!filter.mayMatch(line.bytes)) {
            return false;
        }
        std::optional<RuleLoggerStoredEntry> entry = decodeLine(line.bytes);
        if (!entry || !matchesRuleLogFilter(*entry, query, run)) {
            return false;
        }
        newestFirst.push_back(std::move(*entry));
        return true;
    }));
    page.entries.assign(std::make_move_iterator(newestFirst.rbegin()),
                        std::make_move_iterator(newestFirst.rend()));
    return page;
}

} // namespace

RuleLoggerLogPage readRuleLogPage(const QString& path, qint64 readableSize, qint64 limit,
                                  std::optional<RuleLoggerLogCursor> cursor,
                                  const std::optional<QString>& query, const std::optional<QUuid>& run) {
    return readPageBackward(
        [&](const LogLineTaker& take) {
            return scanLogPageBackward(path, readableSize, offsetOf(cursor), limit, take);
        },
        readableSize, query, run);
}

RuleLoggerLogPage readRuleLogPage(const LogFileHandle& file, const QString& path, qint64 readableSize,
                                  qint64 limit, std::optional<RuleLoggerLogCursor> cursor,
                                  const std::optional<QString>& query, const std::optional<QUuid>& run) {
    return readPageBackward(
        [&](const LogLineTaker& take) {
            return scanLogPageBackward(file.get(), path, readableSize, offsetOf(cursor), limit, take);
        },
        readableSize, query, run);
}

RuleLoggerLogPage readLatestRuleLogPage(const QString& path, qint64 readableSize,
                                        std::optional<RuleLoggerLogCursor> cursor, qint64 limit,
                                        const std::optional<QString>& query) {
    RuleLoggerLogPage page;
    page.endCursor = RuleLoggerLogCursor{quint64(std::max<qint64>(readableSize, 0))};
    const LineFilter filter(query, std::nullopt);
    page.nextIncrementalCursor =
        cursorAt(scanLogPageForward(path, readableSize, offsetOf(cursor), limit, [&](const LogLine& line) {
            if (!filter.mayMatch(line.bytes)) {
                return false;
            }
            std::optional<RuleLoggerStoredEntry> entry = decodeLine(line.bytes);
            if (!entry || !matchesRuleLogFilter(*entry, query, std::nullopt)) {
                return false;
            }
            page.entries.push_back(std::move(*entry));
            return true;
        }));
    return page;
}

std::vector<RuleLoggerStoredEntry> readRuleLogExecutionEntries(const QString& path, qint64 readableSize,
                                                               const QUuid& run) {
    if (readableSize <= 0) {
        return {};
    }
    LogFileHandle file;
    try {
        file = LogFileHandle::openForReading(path);
    } catch (const StorageFileError& error) {
        if (error.errorNumber() == ENOENT) {
            return {};
        }
        throw;
    }
    return readRuleLogExecutionEntries(file, path, readableSize, run);
}

std::vector<RuleLoggerStoredEntry> readRuleLogExecutionEntries(const LogFileHandle& file, const QString& path,
                                                               qint64 readableSize, const QUuid& run,
                                                               std::optional<RuleLoggerLogCursor> before) {
    std::vector<RuleLoggerLogPage> pages;
    std::optional<RuleLoggerLogCursor> cursor = before;
    do {
        pages.push_back(
            readRuleLogPage(file, path, readableSize, kRuleLogExecutionPageSize, cursor, std::nullopt, run));
        cursor = pages.back().nextCursor;
    } while (cursor);
    std::vector<RuleLoggerStoredEntry> entries;
    for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
        std::move(page->entries.begin(), page->entries.end(), std::back_inserter(entries));
    }
    return entries;
}

} // namespace mivo
