#pragma once

#include <QString>

namespace mivo {

/// The folder for the short-lived files Mivo hands to other programs or keeps for a moment
/// (clipboard images, a Shortcut's input and result): `$XDG_RUNTIME_DIR/Mivo`, else
/// `$XDG_CACHE_HOME/Mivo/clipboard`. Make it with `makePrivateFolder` before use.
QString privateFolder();

/// Makes `folder` and any missing parents, and leaves `folder` open to its owner only (0700),
/// whoever made it. False when either fails, or when something else (a file, a link) stands
/// at `folder`. Blocking: call it off the main thread.
bool makePrivateFolder(const QString& folder);

} // namespace mivo
