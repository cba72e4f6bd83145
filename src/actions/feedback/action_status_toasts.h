#pragma once

#include "model/catalog/web_actions.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <variant>

namespace mivo {

/// What a speech toast shows: the part being spoken, and how to stop speaking.
struct ActionStatusSpeechContent {
    QString text;
    /// Stops the speech at once; the speak-text action then removes its toast.
    std::function<void()> stop;
};

/// One progress report of a running download, as the toast keeps it.
struct ActionStatusDownloadProgress {
    /// Never negative.
    qint64 bytesWritten = 0;
    /// Absent when the download reports no size; at least 1 when present.
    std::optional<qint64> totalBytesExpected;
    /// Never negative; 0 when no speed is known.
    double bytesPerSecond = 0;

    friend bool operator==(const ActionStatusDownloadProgress&,
                           const ActionStatusDownloadProgress&) = default;
};

struct ActionStatusDownloadStarted {
    friend bool operator==(const ActionStatusDownloadStarted&, const ActionStatusDownloadStarted&) = default;
};
struct ActionStatusDownloadSucceeded {
    friend bool operator==(const ActionStatusDownloadSucceeded&,
                           const ActionStatusDownloadSucceeded&) = default;
};
struct ActionStatusDownloadFailed {
    friend bool operator==(const ActionStatusDownloadFailed&, const ActionStatusDownloadFailed&) = default;
};

/// Where a download is: the running phases (`downloading`, `started`) and the results
/// (`succeeded`, `failed`).
using ActionStatusDownloadPhase = std::variant<ActionStatusDownloadProgress, ActionStatusDownloadStarted,
                                               ActionStatusDownloadSucceeded, ActionStatusDownloadFailed>;

bool isDownloadResultPhase(const ActionStatusDownloadPhase& phase);

/// A countdown after which a toast removes itself. A new `id` restarts the countdown bar even
/// for the same duration.
struct ActionStatusToastAutoDismiss {
    QUuid id = QUuid::createUuid();
    /// Seconds.
    double duration = 0;
};

/// What a download toast shows.
struct ActionStatusDownloadContent {
    /// The run the download belongs to; a failed toast then offers its log.
    std::optional<QUuid> executionID;
    /// The address as text: its absolute form once read, else as configured.
    QString sourceURL;
    /// The resolved folder's path, else the text as configured (it may start with "~").
    QString destinationFolder;
    QString fileName;
    bool showsDestinationPath = false;
    /// Whether progress reports are applied to this toast.
    bool showsProgress = false;
    ActionStatusDownloadPhase phase = ActionStatusDownloadStarted{};
    /// Cancels the download; present only while it runs.
    std::function<void()> stop;
    std::optional<ActionStatusToastAutoDismiss> autoDismiss;
};

using ActionStatusToastContent = std::variant<ActionStatusSpeechContent, ActionStatusDownloadContent>;

/// One toast. Every operation on toasts is keyed by `id`; one id has at most one toast.
struct ActionStatusToastEntry {
    QUuid id = QUuid::createUuid();
    ActionStatusToastContent content;
};

// DownloadStatusToastMode (model/catalog/web_actions.h): how the download action uses toasts,
// stored as text in its "downloadStatus" parameter.
QString rawValue(DownloadStatusToastMode mode);
/// The mode whose stored text is exactly `text`; none for any other text.
std::optional<DownloadStatusToastMode> downloadStatusToastMode(const QString& text);

/// The floating status toasts the download and speak-text actions show near the bottom of the
/// screen, outside the application's windows. No operation fails; operations on an id that is
/// not shown do nothing. Main thread only.
class ActionStatusToasts {
public:
    virtual ~ActionStatusToasts() = default;

    /// Shows a toast, or replaces the content of the toast with the same id (keeping its window
    /// and place, restarting its countdown).
    virtual void show(ActionStatusToastEntry entry) = 0;
    /// Replaces the text of a speech toast on screen.
    virtual void updateSpeechText(const QUuid& id, const QString& text) = 0;
    /// Applies one progress report to a running download toast that shows progress. An empty
    /// `fileName` keeps the name.
    virtual void updateDownloadProgress(const QUuid& id, qint64 bytesWritten,
                                        std::optional<qint64> totalBytesExpected, double bytesPerSecond,
                                        const std::optional<QString>& fileName) = 0;
    /// Removes a toast (and its pending countdown).
    virtual void dismiss(const QUuid& id) = 0;
    /// The download content on screen under `id`, as the last show or progress report left it;
    /// none when nothing is shown under it (never shown, dismissed, closed by its countdown) or
    /// the toast is no download toast. Toasts that keep nothing on screen answer none.
    virtual std::optional<ActionStatusDownloadContent> shownDownload(const QUuid& id) const {
        Q_UNUSED(id);
        return std::nullopt;
    }
};

} // namespace mivo
