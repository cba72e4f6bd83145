#pragma once

#include "storage/handled_storage_error.h"
#include "storage/storage_locations.h"

#include <QDateTime>
#include <vector>

namespace mivo {

// Making the application's folder tree exist and moving files left where earlier releases kept
// them. Every step creates only what is missing and moves a file only while its destination is
// free, so preparing again changes nothing. Blocking; not on the main thread. Failures throw
// StorageFileError; work done before a failure stays done.

/// The application folder, "Rules", "Backups", the seven tier folders and "Logs", in that
/// order, each one made here owner-only (0700); the first failure stops.
void createStorageFolders(const StorageLocations& locations);
/// Makes owner-only what was made before Mivo kept its files private, or by hand: the folders
/// of `createStorageFolders` lose every permission of the group and of others (0755 becomes
/// 0700), and so does every file in "Rules", "Backups" and the tier folders (the rules file,
/// recovery copies, backups: 0644 becomes 0600). The user's own folders above the application
/// folder and the image cache are left as they are. An entry that cannot be changed is logged
/// and left; nothing fails.
void restrictStorageToOwner(const StorageLocations& locations);
/// Moves "rules.json" from the application folder into "Rules" when only the old one exists.
void migrateLegacyRulesFile(const StorageLocations& locations);
/// Moves the six latest-backup names into "Latest" from where earlier releases kept them
/// ("Rules/Backups", the application folder, "Backups" in the application folder; the first
/// that holds the name gives it), unless "Latest" has that name already; then removes an
/// emptied "Backups" folder of the application folder.
void migrateLegacyBackups(const StorageLocations& locations);
/// Removes the folder when it exists and holds nothing at all (hidden entries count).
void removeFolderIfEmpty(const QString& folder);

/// Removes the temporary files of atomic writes (".rules.json.1A2B3C4D.tmp") from the storage
/// folders when they were last changed before `startedAt`: a write that was killed left them,
/// and no write of this process can still use them. For a rules file kept as a link, also those
/// of the file it leads to in that file's folder (".dotfile.json.1A2B3C4D.tmp" beside
/// "dotfile.json"), where the writes through the link make them. Other files are never touched;
/// a file that cannot be removed is left.
void removeStaleTemporaryFiles(const StorageLocations& locations, const QDateTime& startedAt);

/// Prepares everything before the rules file or a backup is touched: the folders, the temporary
/// files of writes that were killed before this process started, the two migrations, the
/// owner-only modes, then the image cache (its folder created and pruned of files older than seven days and
/// beyond 512 MiB, with `now` as the current time). The image cache never fails the preparation: its errors
/// are returned as handled errors for the caller to report. Throws StorageFileError for the rest.
std::vector<HandledStorageError> prepareStorage(const StorageLocations& locations, const QDateTime& now);

} // namespace mivo
