#include "engine/diagnostics/zip_archive.h"

#include "platform/helper_files.h"

namespace mivo {

ZipArchiveError::ZipArchiveError(int zipError, const QString& description)
    : RuleCodedError(QStringLiteral("log_archive_failed"),
                     description.isEmpty() ? QStringLiteral("The log archive could not be created.")
                                           : description,
                     QJsonObject{{QStringLiteral("zipError"), zipError}})
    , m_zipError(zipError) {}

namespace {

void createWith(const ModuleEntryPoint& entry, const QString& archivePath,
                const QList<ZipArchiveMember>& members) {
    if (entry.address == nullptr) {
        throw ZipArchiveError(
            kZipArchiveModuleUnavailable,
            QStringLiteral("The archive module could not be loaded: %1").arg(entry.failure));
    }
    ZipArchiveModuleAnswer answer;
    entry.as<ZipArchiveModuleCreate>()(archivePath, members, answer);
    if (!answer.created) {
        throw ZipArchiveError(answer.zipError, answer.description);
    }
}

} // namespace

void createZipArchive(const QString& archivePath, const QList<ZipArchiveMember>& members) {
    createWith(helperModuleEntryPoint(QStringLiteral(MIVO_ZIP_ARCHIVE_MODULE), kZipArchiveModuleEntryPoint),
               archivePath, members);
}

void createZipArchive(const QString& modulePath, const QString& archivePath,
                      const QList<ZipArchiveMember>& members) {
    createWith(moduleEntryPoint(modulePath, kZipArchiveModuleEntryPoint), archivePath, members);
}

} // namespace mivo
