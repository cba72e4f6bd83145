#pragma once

#include "actions/feedback/action_status_toasts.h"

#include <QString>

namespace mivo {

/// What the toast views write, apart from any widget.
namespace action_status_toast_texts {

/// A byte amount in decimal units with one decimal ("1.2 MB"), like the file-style formatter.
QString byteCount(qint64 bytes);
/// "<bytes written>" and, with an expected size, " / <total>".
QString byteProgress(const ActionStatusDownloadProgress& progress);
/// The speed cut to whole bytes, formatted, with "/s"; "0 MB/s" (drawn invisible, it keeps the
/// row from jumping) when the speed is not above 0.
QString speedText(double bytesPerSecond);
bool showsSpeed(double bytesPerSecond);

/// The destination folder as a path: trimmed, a leading "~" expanded to the home folder,
/// cleaned.
QString destinationFolderPath(const QString& destinationFolder);
/// "…/<last component of the folder>/<file>", or "/<file>" when that component is empty.
QString destinationPathLabel(const QString& destinationFolder, const QString& fileName);
/// After success "Show <file> in File Manager", otherwise "Open <folder> in File Manager".
QString destinationHelpText(const ActionStatusDownloadContent& content);

/// How the one-line speech text scrolls in a row `width` points wide: the text's width is
/// estimated as 7 points a character; it moves by the overflow at 50 points a second, never
/// faster than over 1.5 s, once, and stays at its end.
struct SpeechScroll {
    /// Points the text moves left; 0 when it fits.
    qreal overflow = 0;
    /// Seconds the move lasts; 0 when it fits.
    qreal duration = 0;
};
SpeechScroll speechScroll(const QString& text, qreal width);

} // namespace action_status_toast_texts

} // namespace mivo
