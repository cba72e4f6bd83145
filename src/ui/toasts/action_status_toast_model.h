#pragma once

#include "actions/feedback/action_status_toasts.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace mivo {

/// Sizes, places and the update rules of the action status toasts, apart from any window.
namespace action_status_toast_model {

/// The visible toasts; their windows add `FloatingOverlayPanelSurface::margin` on every side.
inline constexpr QSize speechToastSize{300, 64};
inline constexpr QSize downloadToastSize{360, 64};
/// The visible toast's bottom above the visible frame's bottom, in the lowest row.
inline constexpr int bottomOffset = 204;
/// One row: a toast and the gap above it.
inline constexpr int rowHeight = 72;

/// The visible toast's size for `content`.
QSize toastSize(const ActionStatusToastContent& content);

/// The visible toast's top-left corner in row `stackIndex` (0 lowest) of the visible frame
/// (y-down desktop coordinates): centred, its bottom 204 + 72 × row above the frame's bottom.
QPoint toastOrigin(const QRect& visibleFrame, QSize toastSize, int stackIndex);

/// Replaces the text of a speech toast; false (nothing changed) for any other toast.
bool applySpeechText(ActionStatusToastEntry& entry, const QString& text);

/// Applies one progress report to a running download toast that shows progress: a name that
/// is present and not empty replaces the file name and turns the destination path on; a byte
/// count below 1 reads 0, an expected size below 1 none, a speed not above 0 reads 0. False
/// (nothing changed) for a result toast, a toast without progress, or a speech toast.
bool applyDownloadProgress(ActionStatusToastEntry& entry, qint64 bytesWritten,
                           std::optional<qint64> totalBytesExpected, double bytesPerSecond,
                           const std::optional<QString>& fileName);

} // namespace action_status_toast_model

} // namespace mivo
