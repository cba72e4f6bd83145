#include "actions/web/download_url_file_store.h"

#include "actions/files/filesystem_numbered_names.h"
#include "actions/web/download_url_action_error.h"
#include "shared/file_names.h"
#include "storage/storage_file_error.h"

#include <cerrno>

namespace mivo::DownloadURLFileStore {

namespace {

const QString kFallbackName = QStringLiteral("Download");

bool isTrimmed(QChar c) { return c.isSpace() || c == u'.'; }

} // namespace

QString sanitizedFileName(const QString& name) {
    QString last = name;
    while (last.endsWith(u'/')) {
        last.chop(1);
    }
    last = last.mid(last.lastIndexOf(u'/') + 1);
    QString cleaned;
    cleaned.reserve(last.size());
    for (const QChar c : last) {
        const QChar::Category category = c.category();
        const bool control = category == QChar::Other_Control || category == QChar::Other_Format;
        cleaned += control || c == u'/' || c == u':' ? QChar(u'-') : c;
    }
    qsizetype start = 0;
    qsizetype end = cleaned.size();
    while (start < end && isTrimmed(cleaned[start])) {
        ++start;
    }
    while (end > start && isTrimmed(cleaned[end - 1])) {
        --end;
    }
    cleaned = cleaned.mid(start, end - start);
    if (cleaned.isEmpty()) {
        cleaned = kFallbackName;
    }
    const QString extension = utf8BytePrefix(pathExtension(cleaned), kExtensionByteBudget);
    const QString extensionPart = extension.isEmpty() ? QString() : u'.' + extension;
    QString base = withoutPathExtension(cleaned);
    if (base.isEmpty()) {
        base = kFallbackName;
    }
    const qsizetype budget = std::max<qsizetype>(kNameByteBudget - utf8Length(extensionPart), 1);
    return utf8BytePrefix(base, budget < 2 ? 1 : budget) + extensionPart;
}

QString urlFileName(const QUrl& url) { return sanitizedFileName(url.fileName(QUrl::FullyDecoded)); }

QString fallbackFileName(const QString& configuredText) {
    const QUrl url(configuredText.trimmed(), QUrl::StrictMode);
    return url.isValid() ? urlFileName(url) : kFallbackName;
}

QString candidateName(const QString& name, int attempt) {
    return numberedCandidateName(name, attempt, false, kNameByteBudget, kExtensionByteBudget);
}

QCoro::Task<QString> availableFileName(std::shared_ptr<FileSystem> files, QString folder, QString name) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString candidate = candidateName(name, attempt);
        auto looking = files->itemAttributes(folder + u'/' + candidate);
        if (!co_await std::move(looking)) {
            co_return candidate;
        }
    }
    co_return name;
}

QCoro::Task<StoredFile> moveDownloadedFile(std::shared_ptr<FileSystem> files, QString temporary,
                                           QString folder, QString name) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString destination = folder + u'/' + candidateName(name, attempt);
        std::optional<StorageFileError> failed;
        try {
            auto moving = files->moveItem(temporary, destination);
            co_await std::move(moving);
            co_return StoredFile{destination, attempt != 0};
        } catch (const StorageFileError& error) {
            failed = error;
        }
        if (failed->errorNumber() != EEXIST && failed->errorNumber() != ENOTEMPTY) {
            throw DownloadURLActionError::fileMoveFailed(
                redactedDownloadErrorInfo(*failed, downloadMoveRedactedMessage()));
        }
    }
    throw DownloadURLActionError::plain("download_url_name_collision_limit");
}

} // namespace mivo::DownloadURLFileStore
