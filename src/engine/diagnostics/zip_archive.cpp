#include "engine/diagnostics/zip_archive.h"

#include "platform/helper_files.h"

#include <QFile>
#include <dlfcn.h>

namespace mivo {

ZipArchiveError::ZipArchiveError(int zipError, const QString& description)
    : RuleCodedError(QStringLiteral("log_archive_failed"),
                     description.isEmpty() ? QStringLiteral("The log archive could not be created.")
                                           : description,
                     QJsonObject{{QStringLiteral("zipError"), zipError}})
    , m_zipError(zipError) {}

void createZipArchive(const QString& archivePath, const QList<ZipArchiveMember>& members) {
    QString modulePath;
    try {
        modulePath = helperFilePath(HelperKind::module, QStringLiteral(MIVO_ZIP_ARCHIVE_MODULE));
    } catch (const HelperMissingError& missing) {
        throw ZipArchiveError(
            kZipArchiveModuleUnavailable,
            QStringLiteral("The archive module could not be loaded: %1").arg(missing.message()));
    }
    createZipArchive(modulePath, archivePath, members);
}

void createZipArchive(const QString& modulePath, const QString& archivePath,
                      const QList<ZipArchiveMember>& members) {
    // Kept loaded for the process: the loader hands every later call the same module.
    void* module = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    const auto create =
        module ? reinterpret_cast<ZipArchiveModuleCreate>(dlsym(module, kZipArchiveModuleEntryPoint))
               : nullptr;
    if (!create) {
        const char* reason = dlerror();
        throw ZipArchiveError(kZipArchiveModuleUnavailable,
                              QStringLiteral("The archive module could not be loaded: %1")
                                  .arg(reason ? QString::fromLocal8Bit(reason) : modulePath));
    }
    ZipArchiveModuleAnswer answer;
    create(archivePath, members, answer);
    if (!answer.created) {
        throw ZipArchiveError(answer.zipError, answer.description);
    }
}

} // namespace mivo
