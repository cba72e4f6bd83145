#include "storage/screenshot_cache.h"

#include "storage/file_operations.h"
#include "storage/storage_file_error.h"

#include <QDir>
#include <QMutex>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace mivo {

namespace {

// The storage preparation, the log writer and the image writer may prune at the same time; one
// lock keeps two prunes from deleting and counting the same files.
QMutex& pruneLock() {
    static QMutex lock;
    return lock;
}

/// Deletes the file; one that is already gone (another process pruned it) counts as deleted.
void deleteEntry(const MivoScreenshotCache::Entry& entry) {
    try {
        removeEntry(entry.path);
    } catch (const StorageFileError& error) {
        if (error.errorNumber() != ENOENT) {
            throw;
        }
    }
}

std::vector<MivoScreenshotCache::Entry> readEntries(const QString& folder,
                                                    const std::optional<QString>& preserved) {
    const QString preservedPath =
        preserved ? QDir::cleanPath(QDir(folder).absoluteFilePath(*preserved)) : QString();
    std::vector<MivoScreenshotCache::Entry> entries;
    for (const QString& name : listFolder(folder)) {
        if (name.startsWith(QLatin1Char('.'))) {
            continue;
        }
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
        const std::optional<FileAttributes> attributes = entryAttributes(path);
        if (!attributes || !attributes->isRegularFile) {
            continue;
        }
        entries.push_back(
            {path, attributes->modifiedAt, attributes->size, preserved && path == preservedPath});
    }
    return entries;
}

} // namespace

void pruneScreenshotCache(const QDateTime& now, const std::optional<QString>& preserved,
                          const QString& folder, qint64 maximumTotalSize, qint64 maximumAgeSeconds) {
    const QMutexLocker locker(&pruneLock());
    std::vector<MivoScreenshotCache::Entry> entries = readEntries(folder, preserved);

    const QDateTime cutoff = now.addSecs(-maximumAgeSeconds);
    std::vector<MivoScreenshotCache::Entry> remaining;
    for (const MivoScreenshotCache::Entry& entry : entries) {
        if (!entry.isPreserved && entry.modifiedAt < cutoff) {
            deleteEntry(entry);
        } else {
            remaining.push_back(entry);
        }
    }

    qint64 total = 0;
    for (const MivoScreenshotCache::Entry& entry : remaining) {
        total += entry.size;
    }
    std::vector<MivoScreenshotCache::Entry> candidates;
    std::copy_if(remaining.begin(), remaining.end(), std::back_inserter(candidates),
                 [](const MivoScreenshotCache::Entry& entry) { return !entry.isPreserved; });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.modifiedAt < b.modifiedAt; });
    for (const MivoScreenshotCache::Entry& entry : candidates) {
        if (total <= maximumTotalSize) {
            return;
        }
        deleteEntry(entry);
        total -= entry.size;
    }
    if (total <= maximumTotalSize) {
        return;
    }
    // Only the preserved file is left and it alone is too big: it cannot stay.
    if (preserved) {
        try {
            removeEntry(QDir(folder).absoluteFilePath(*preserved));
        } catch (const StorageFileError&) {
        }
    }
    throw StorageFileError(StorageFileOperation::fitInCache, preserved.value_or(folder), ENOSPC);
}

} // namespace mivo
