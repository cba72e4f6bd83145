#pragma once

#include <QFontMetricsF>
#include <QString>

namespace mivo {

/// The most UTF-16 units of a text that one line is laid out from: more than any line of a window
/// shows, and few enough that laying them out takes no noticeable time (a line of a million
/// characters takes about a second and 40 bytes a character).
inline constexpr qsizetype kLongestShownLine = 4096;

/// The most UTF-16 units of a text that wraps over several lines (a value, a message) is laid out
/// from: a window shows a few hundred lines of it at most.
inline constexpr qsizetype kLongestShownText = 16384;

/// `text` when it holds at most `limit` UTF-16 units, else its first `limit` units (never
/// between the halves of a surrogate pair) ending in an ellipsis: what is laid out of a text
/// that may be far longer than anything shows.
QString boundedText(const QString& text, qsizetype limit);

/// `text` elided at its end to `width` in the font of `metrics`, as QFontMetricsF::elidedText
/// gives it, but of a longer text only the first kLongestShownLine units are laid out, ending in
/// an ellipsis. For what a user's document may hold (a title, a value), which can be far longer.
QString elidedLine(const QFontMetricsF& metrics, const QString& text, qreal width);

} // namespace mivo
