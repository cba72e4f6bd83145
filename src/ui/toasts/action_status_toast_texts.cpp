#include "ui/toasts/action_status_toast_texts.h"

#include "shared/localization.h"

#include <QDir>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace mivo::action_status_toast_texts {

namespace {

constexpr qreal estimatedCharacterWidth = 7;
constexpr qreal scrollSpeed = 50;
constexpr qreal shortestScroll = 1.5;

int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QString lastPathComponent(QString path) {
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

QString byteCount(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); }

QString byteProgress(const ActionStatusDownloadProgress& progress) {
    QString text = byteCount(progress.bytesWritten);
    if (progress.totalBytesExpected) {
        text += QStringLiteral(" / ") + byteCount(*progress.totalBytesExpected);
    }
    return text;
}

bool showsSpeed(double bytesPerSecond) { return bytesPerSecond > 0; }

QString speedText(double bytesPerSecond) {
    if (!showsSpeed(bytesPerSecond)) {
        return QStringLiteral("0 MB/s");
    }
    return byteCount(qint64(std::min(bytesPerSecond, 9.0e18))) + QStringLiteral("/s");
}

QString destinationFolderPath(const QString& destinationFolder) {
    QString path = destinationFolder.trimmed();
    if (path == u"~" || path.startsWith(QStringLiteral("~/"))) {
        path = QDir::homePath() + path.mid(1);
    }
    return QDir::cleanPath(path);
}

QString destinationPathLabel(const QString& destinationFolder, const QString& fileName) {
    const QString folder = lastPathComponent(destinationFolder);
    if (folder.isEmpty()) {
        return u'/' + fileName;
    }
    return QStringLiteral("…/") + folder + u'/' + fileName;
}

QString destinationHelpText(const ActionStatusDownloadContent& content) {
    if (std::holds_alternative<ActionStatusDownloadSucceeded>(content.phase)) {
        return localizedAppStringWithArguments(
            QStringLiteral("action-status.download.show-file-in-file-manager"),
            QStringLiteral("Show {file} in File Manager"), {{QStringLiteral("file"), content.fileName}},
            AppStringTable::AppUI);
    }
    return localizedAppStringWithArguments(
        QStringLiteral("action-status.download.open-folder-in-file-manager"),
        QStringLiteral("Open {folder} in File Manager"),
        {{QStringLiteral("folder"), content.destinationFolder}}, AppStringTable::AppUI);
}

SpeechScroll speechScroll(const QString& text, qreal width) {
    const qreal overflow = std::max<qreal>(0, characterCount(text) * estimatedCharacterWidth - width);
    if (overflow <= 0) {
        return {};
    }
    return {overflow, std::max(overflow / scrollSpeed, shortestScroll)};
}

} // namespace mivo::action_status_toast_texts
