#pragma once

#include <QString>

namespace mivo {

/// The file a write meant for `path` replaces, so that a file kept as a symbolic link is
/// written through it and the link stays: `path` itself when no link stands there (nothing at
/// all included), else the item its chain of links ends at (a relative target read from the
/// folder of the link that holds it), as a path without links. A link that leads nowhere fails
/// with StorageFileError (open): the errno of the missing step (ENOENT), naming it, or ELOOP for
/// a loop or a link to itself.
QString linkedFileTarget(const QString& path);

} // namespace mivo
