#pragma once

#include <QString>
#include <sys/types.h>

namespace mivo {

/// Who may read a file or folder Mivo makes: everyone the umask allows, or only its owner. The
/// rules file, its backups and recovery copies, the settings and the log hold the user's
/// scripts and texts, so they and their folders are owner-only.
enum class FileAccess { usual, ownerOnly };

/// The mode a new file is created with (before the umask): 0666, or 0600 for `ownerOnly`.
mode_t newFileMode(FileAccess access);
/// The mode a new folder is created with (before the umask): 0777, or 0700 for `ownerOnly`.
mode_t newFolderMode(FileAccess access);

// Blocking file-system calls; each returns 0 or the errno of the failure.

/// Creates the folder and any missing parents, each one made here with `newFolderMode`;
/// folders that exist keep their mode. ENOTDIR when something else stands in the way.
int createFolderPath(const QString& path, FileAccess access);
/// Creates an empty file with `newFileMode` when nothing stands at `path`; an existing file is
/// left as it is.
int createFileIfMissing(const QString& path, FileAccess access);
/// Takes every permission of the group and of others away from the file or folder at `path`
/// (0644 becomes 0600, 0755 becomes 0700), for entries made before they were made owner-only.
/// A symbolic link, and whatever is neither file nor folder, is left alone; so is an entry
/// that has no such permission.
int restrictToOwner(const QString& path);
/// 0 when `path` is a folder owned by this process's (effective) user, looked at without
/// following a link; ELOOP when a link stands there, ENOTDIR for anything else that is no
/// folder, EPERM for a folder of another user, else the errno of the look.
int checkOwnFolder(const QString& path);
/// The one way to a private folder: makes the folder and its missing parents
/// (`createFolderPath`, owner-only), refuses what `checkOwnFolder` refuses, and leaves the
/// folder open to its owner only (0700), whoever made it and however it was left before.
int makeOwnerOnlyFolder(const QString& path);

/// What an item of `mode` (st_mode) is, for a sentence that refuses it as no regular file: "a
/// folder", "a named pipe", "a device", "a socket", else "not a file".
QString fileItemKind(unsigned mode);

} // namespace mivo
