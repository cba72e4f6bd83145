#pragma once

#include <QFontMetricsF>
#include <QString>

namespace mivo {

/// The most UTF-16 units of a text that one line is laid out from: more than any line of a window
/// shows, and few enough that laying them out takes no noticeable time (a line of a million
/// characters takes about a second and 40 bytes a character).
inline constexpr qsizetype kLongestShownLine = 4096;

/// `text` elided at its end to `width` in the font of `metrics`, as QFontMetricsF::elidedText
/// gives it, but of a longer text only the first kLongestShownLine units are laid out, ending in
/// an ellipsis. For what a user's document may hold (a title, a value), which can be far longer.
QString elidedLine(const QFontMetricsF& metrics, const QString& text, qreal width);

} // namespace mivo
