#pragma once

#include <QString>

namespace mivo {

/// Names tried at most under "use-numbered-name", the requested one included.
inline constexpr int kFilesystemNameAttemptLimit = 10000;
/// The UTF-8 bytes a name may take.
inline constexpr qsizetype kFilesystemNameByteLimit = 255;

/// The name to try at attempt `attempt` (0 to 9999) when placing an item named `name`.
/// Attempt 0 is `name` itself, never cut or renumbered. A later attempt numbers the stem (the
/// whole name of a folder, a file's name without its extension): a stem ending in " (N)", N
/// above 0, goes on from N ("Report (3).txt" gives "Report (4).txt" first), any other gets
/// " (attempt)". The stem and then the extension are cut, by whole characters, so that the
/// candidate fits in 255 bytes. A number N so large that N + attempt leaves 64 bits counts
/// as no number. `byteLimit` and `extensionLimit` tighten the bounds for names that must be
/// shorter (downloads keep names within 220 bytes and extensions within 32).
QString numberedCandidateName(const QString& name, int attempt, bool isFolder,
                              qsizetype byteLimit = kFilesystemNameByteLimit,
                              qsizetype extensionLimit = kFilesystemNameByteLimit);

} // namespace mivo
