#include "ui/toasts/action_status_toast_model.h"

namespace mivo::action_status_toast_model {

QSize toastSize(const ActionStatusToastContent& content) {
    return std::holds_alternative<ActionStatusSpeechContent>(content) ? speechToastSize : downloadToastSize;
}

QPoint toastOrigin(const QRect& visibleFrame, QSize toastSize, int stackIndex) {
    // QRect::bottom() is one short of the edge.
    const int frameBottom = visibleFrame.y() + visibleFrame.height();
    const int x = visibleFrame.x() + (visibleFrame.width() - toastSize.width()) / 2;
    const int bottom = frameBottom - bottomOffset - rowHeight * stackIndex;
    return {x, bottom - toastSize.height()};
}

bool applySpeechText(ActionStatusToastEntry& entry, const QString& text) {
    auto* speech = std::get_if<ActionStatusSpeechContent>(&entry.content);
    if (!speech) {
        return false;
    }
    speech->text = text;
    return true;
}

bool applyDownloadProgress(ActionStatusToastEntry& entry, qint64 bytesWritten,
                           std::optional<qint64> totalBytesExpected, double bytesPerSecond,
                           const std::optional<QString>& fileName) {
    auto* download = std::get_if<ActionStatusDownloadContent>(&entry.content);
    if (!download || !download->showsProgress || isDownloadResultPhase(download->phase)) {
        return false;
    }
    if (fileName && !fileName->isEmpty()) {
        download->fileName = *fileName;
        download->showsDestinationPath = true;
    }
    ActionStatusDownloadProgress progress;
    progress.bytesWritten = bytesWritten < 1 ? 0 : bytesWritten;
    if (totalBytesExpected && *totalBytesExpected >= 1) {
        progress.totalBytesExpected = totalBytesExpected;
    }
    progress.bytesPerSecond = bytesPerSecond > 0 ? bytesPerSecond : 0;
    download->phase = progress;
    return true;
}

} // namespace mivo::action_status_toast_model
