#pragma once

#include "actions/files/file_system.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mivo {

/// Names and placement of downloaded files: any name a server or URL offers becomes a safe name
/// of at most 220 UTF-8 bytes that cannot leave the folder, and a download is moved into the
/// folder without ever replacing an item, under numbered names when the name is taken.
namespace DownloadURLFileStore {

inline constexpr qsizetype kNameByteBudget = 220;
inline constexpr qsizetype kExtensionByteBudget = 32;
inline constexpr int kAttempts = 10000;

/// The last path component of `name`, control characters, "/" and ":" as "-", trimmed of white
/// space and ".", the extension cut to 32 bytes and the whole to 220; "Download" when nothing
/// is left.
QString sanitizedFileName(const QString& name);
/// The URL's last path component, percent-decoded, sanitised.
QString urlFileName(const QUrl& url);
/// The sanitised name for a configured text: "Download" when it is no URL.
QString fallbackFileName(const QString& configuredText);
/// The name tried at `attempt` (0: the name itself).
QString candidateName(const QString& name, int attempt);

/// The first candidate free in `folder` (following links); the name itself when all are taken.
/// A prediction: nothing is reserved.
QCoro::Task<QString> availableFileName(std::shared_ptr<FileSystem> files, QString folder, QString name);

struct StoredFile {
    QString path;
    bool wasRenamed = false;
};

/// Moves `temporary` into `folder` under the first free candidate of `name`, never replacing
/// anything. Throws DownloadURLActionError "download_url_file_move_failed" or
/// "download_url_name_collision_limit".
QCoro::Task<StoredFile> moveDownloadedFile(std::shared_ptr<FileSystem> files, QString temporary,
                                           QString folder, QString name);

} // namespace DownloadURLFileStore

} // namespace mivo
