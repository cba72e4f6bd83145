#pragma once

#include <QString>
#include <optional>

namespace mivo {

/// A path as a user typed it or a variable held it, made ready to use: white space and line
/// breaks removed from both ends, and a leading "~" (or "~name") replaced by that user's home
/// folder. Nothing else changes: no link is resolved and no component cleaned up, so a relative
/// path stays relative; "~name" of an unknown user stays as written.
QString expandedUserPath(const QString& text);

/// `expandedUserPath(text)` when that is an absolute path; nothing when it is empty or still
/// relative, since a relative path would name something under Mivo's own working folder.
std::optional<QString> absoluteUserPath(const QString& text);

} // namespace mivo
