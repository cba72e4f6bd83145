#include "actions/feedback/action_status_toasts.h"

namespace mivo {

bool isDownloadResultPhase(const ActionStatusDownloadPhase& phase) {
    return std::holds_alternative<ActionStatusDownloadSucceeded>(phase) ||
           std::holds_alternative<ActionStatusDownloadFailed>(phase);
}

QString rawValue(DownloadStatusToastMode mode) {
    switch (mode) {
    case DownloadStatusToastMode::progressAndResult:
        return QStringLiteral("progress-and-result");
    case DownloadStatusToastMode::startAndResult:
        return QStringLiteral("start-and-result");
    case DownloadStatusToastMode::hidden:
        return QStringLiteral("hidden");
    }
    return {};
}

std::optional<DownloadStatusToastMode> downloadStatusToastMode(const QString& text) {
    for (DownloadStatusToastMode mode :
         {DownloadStatusToastMode::progressAndResult, DownloadStatusToastMode::startAndResult,
          DownloadStatusToastMode::hidden}) {
        if (text == rawValue(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace mivo
