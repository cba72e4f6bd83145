#pragma once

#include <QString>

namespace mivo {

// How file names are measured and split, wherever one is built or cut: actions that place
// items under a name, and downloads that clean a name up.

/// The UTF-8 length of `text` in bytes: what the file system's 255-byte name limit counts.
qsizetype utf8Length(const QString& text);

/// The longest prefix of `text` made of whole characters (extended grapheme clusters) that
/// fits in `limit` UTF-8 bytes; a character is never split, and a limit of 0 or less gives an
/// empty text.
QString utf8BytePrefix(const QString& text, qsizetype limit);

/// The extension of a file name: the text after its last ".", when that "." is neither the
/// first nor the last character. "report.tar.gz" gives "gz"; ".bashrc", "notes." and "notes"
/// have none (an empty text).
QString pathExtension(const QString& name);

/// `name` without its extension and the "." before it; the whole name when it has none.
QString withoutPathExtension(const QString& name);

} // namespace mivo
