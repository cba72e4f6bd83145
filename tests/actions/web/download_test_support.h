#pragma once

#include "../files/filesystem_action_test_support.h"
#include "actions/feedback/action_status_toasts.h"
#include "actions/web/download_url_action_handler.h"

#include <QHash>
#include <QUuid>

namespace mivo::test {

/// Toasts as a list of what was shown and dismissed, and what the screen would show: a show
/// puts its content up (replacing the id's), a progress report moves a running toast that shows
/// progress, a dismissal or `expire` (its countdown ran out) takes it down.
class RecordingToasts final : public ActionStatusToasts {
public:
    QList<ActionStatusToastEntry> shown;
    QList<QUuid> dismissed;
    int progressUpdates = 0;
    UuidHash<ActionStatusDownloadContent> onScreen;

    void show(ActionStatusToastEntry entry) override {
        if (const auto* download = std::get_if<ActionStatusDownloadContent>(&entry.content)) {
            onScreen.insert(entry.id, *download);
        }
        shown.append(std::move(entry));
    }
    void updateSpeechText(const QUuid&, const QString&) override {}
    void updateDownloadProgress(const QUuid& id, qint64 bytesWritten,
                                std::optional<qint64> totalBytesExpected, double bytesPerSecond,
                                const std::optional<QString>& fileName) override {
        ++progressUpdates;
        const auto found = onScreen.find(id);
        if (found == onScreen.end() || !found->showsProgress || isDownloadResultPhase(found->phase)) {
            return;
        }
        if (fileName && !fileName->isEmpty()) {
            found->fileName = *fileName;
            found->showsDestinationPath = true;
        }
        found->phase = ActionStatusDownloadProgress{bytesWritten, totalBytesExpected, bytesPerSecond};
    }
    void dismiss(const QUuid& id) override {
        dismissed.append(id);
        onScreen.remove(id);
    }
    std::optional<ActionStatusDownloadContent> shownDownload(const QUuid& id) const override {
        const auto found = onScreen.constFind(id);
        return found == onScreen.constEnd() ? std::nullopt : std::optional(*found);
    }
    void expire(const QUuid& id) { onScreen.remove(id); }

    const ActionStatusDownloadContent& download(qsizetype index) const {
        return std::get<ActionStatusDownloadContent>(shown.at(index).content);
    }
};

inline RuleComponentValue::Dictionary downloadValues(const QString& url, const QString& folder,
                                                     qint64 timeout = 60,
                                                     const char* status = "progress-and-result",
                                                     bool stopsFlow = true) {
    return {{QStringLiteral("url"), RuleComponentValue::string(url)},
            {QStringLiteral("destinationFolder"), RuleComponentValue::string(folder)},
            {QStringLiteral("downloadStatus"), RuleComponentValue::string(QString::fromLatin1(status))},
            {QStringLiteral("timeout"), RuleComponentValue::integer(timeout)},
            {QStringLiteral("stopsFlowWhenUnsuccessful"), RuleComponentValue::boolean(stopsFlow)}};
}

/// The names in `folder`, hidden ones included.
inline QStringList folderNames(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace mivo::test
