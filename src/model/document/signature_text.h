#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace mivo {

// The escape scheme shared by change signatures and trigger subscription keys. Texts keep
// their case; the separators \ | : , = & [ ] { } inside a text are preceded by a backslash,
// so an unescaped separator is always structure. A present but empty text is written "\0"
// where an empty piece would be ambiguous (string-list items, application fields).

/// The text with every separator escaped.
QString escapedSignatureText(const QString& text);

/// The text an escaped piece stands for: "\0" as the whole piece is the empty text, any other
/// "\c" is c. A backslash at the very end is dropped.
QString unescapedSignatureText(const QString& piece);

/// Splits at every `separator` that is neither escaped nor inside brackets or braces (unescaped
/// "[" "{" open, "]" "}" close), keeping empty pieces and the escapes inside each piece.
QStringList splitSignatureText(const QString& text, QChar separator);

/// The index of the first `separator` that is not escaped, or -1.
qsizetype indexOfUnescaped(const QString& text, QChar separator);

} // namespace mivo
