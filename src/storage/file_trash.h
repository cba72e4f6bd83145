#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace mivo {

// The trash as the freedesktop.org Trash specification lays it out, so that file managers list
// and restore what Mivo trashed: the item goes into "files" and a ".trashinfo" file of the same
// name in "info" records where it came from and when.

/// The "Path=" value of a ".trashinfo" file: the path's bytes with every byte but the
/// unreserved ones (letters, digits, "-", ".", "_", "~") and "/" escaped as "%XX", as URIs
/// escape them (RFC 2396), so that a URI unescaper gives the original bytes back.
QByteArray trashInfoPathValue(const QString& path);

/// Moves the item at `path` (a file, a folder or a link, which is not followed) into the
/// trash: the home trash `homeTrash` when both lie on one file system, else the trash at the
/// top of the item's own file system ($topdir/.Trash/$uid when that is a sticky folder and no
/// link, else $topdir/.Trash-$uid). The info file is written first, under a name no other
/// item of the trash has; it is removed again when the move fails. `deletedAt` is written in
/// local time. Blocking. Throws StorageFileError.
void moveToTrash(const QString& path, const QString& homeTrash, const QDateTime& deletedAt);

} // namespace mivo
