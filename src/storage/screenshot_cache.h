#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace mivo {

/// The image cache: files that actions write (captures, converted, cropped and resized
/// images) in one folder outside the application's tree, kept to a total size and an age.
struct MivoScreenshotCache {
    /// 512 MiB for all files together.
    static constexpr qint64 kMaximumTotalSize = 536'870'912;
    /// Seven days.
    static constexpr qint64 kMaximumAgeSeconds = 604'800;

    /// One regular, non-hidden file of the cache folder.
    struct Entry {
        QString path;
        QDateTime modifiedAt;
        qint64 size = 0;
        /// The file the current prune keeps whatever its age.
        bool isPreserved = false;
    };
};

/// Deletes, in `folder`, every file older than `maximumAgeSeconds` before `now` (a file exactly
/// that old stays), then the oldest files until all together take at most `maximumTotalSize`
/// bytes. Hidden files, folders and links are neither deleted nor counted; `preserved` is never
/// deleted unless it alone exceeds the size, in which case it is deleted and the prune throws
/// StorageFileError (fitInCache, ENOSPC). A file that is already gone counts as deleted.
/// Throws StorageFileError for a folder that cannot be listed or a file that cannot be deleted.
///
/// Blocking; any thread. Prunes from every caller run one at a time.
void pruneScreenshotCache(const QDateTime& now, const std::optional<QString>& preserved,
                          const QString& folder,
                          qint64 maximumTotalSize = MivoScreenshotCache::kMaximumTotalSize,
                          qint64 maximumAgeSeconds = MivoScreenshotCache::kMaximumAgeSeconds);

} // namespace mivo
