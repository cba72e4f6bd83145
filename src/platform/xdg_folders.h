#pragma once

#include <QString>
#include <optional>

namespace mivo {

// The user's base folders (freedesktop.org's base directory rules): each variable counts only
// when set to an absolute path; unset, empty or relative, its default under the home folder
// stands. Read at each call, so a changed environment is seen.

/// $XDG_DATA_HOME, else ~/.local/share.
QString xdgDataHome();
/// $XDG_CONFIG_HOME, else ~/.config.
QString xdgConfigHome();
/// $XDG_CACHE_HOME, else ~/.cache.
QString xdgCacheHome();
/// $XDG_RUNTIME_DIR; none when it is unset, empty or relative (it has no default).
std::optional<QString> xdgRuntimeDir();

/// Mivo's folder in the session's runtime folder, $XDG_RUNTIME_DIR/Mivo; none when the runtime
/// folder is not usable (see `xdgRuntimeDir`) or missing. Make it with `makeOwnerOnlyFolder`.
std::optional<QString> mivoSessionRuntimeFolder();

/// Mivo's runtime folder, for the short-lived files it hands to other programs or keeps for a
/// moment (clipboard images, a Shortcut's input and result): `mivoSessionRuntimeFolder()`, else
/// $XDG_CACHE_HOME/Mivo/clipboard. Make it with `makeOwnerOnlyFolder` before use.
QString mivoRuntimeFolder();

} // namespace mivo
