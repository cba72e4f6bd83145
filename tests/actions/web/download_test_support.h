#pragma once

#include "../files/filesystem_action_test_support.h"
#include "actions/feedback/action_status_toasts.h"
#include "actions/web/download_url_action_handler.h"

#include <QUuid>

namespace mivo::test {

/// Toasts as a list of what was shown and dismissed.
class RecordingToasts final : public ActionStatusToasts {
public:
    QList<ActionStatusToastEntry> shown;
    QList<QUuid> dismissed;
    int progressUpdates = 0;

    void show(ActionStatusToastEntry entry) override { shown.append(std::move(entry)); }
    void updateSpeechText(const QUuid&, const QString&) override {}
    void updateDownloadProgress(const QUuid&, qint64, std::optional<qint64>, double,
                                const std::optional<QString>&) override {
        ++progressUpdates;
    }
    void dismiss(const QUuid& id) override { dismissed.append(id); }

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
