#include "engine/diagnostics/zip_archive.h"

#include <QFile>
#include <zip.h>

namespace mivo {

namespace {

QString describe(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

[[noreturn]] void failWith(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    const QString description = describe(error);
    zip_error_fini(error);
    throw ZipArchiveError(code, description);
}

[[noreturn]] void failWith(zip_t* archive) {
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                  zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    failWith(&error);
}

} // namespace

ZipArchiveError::ZipArchiveError(int zipError, const QString& description)
    : RuleCodedError(QStringLiteral("log_archive_failed"),
                     description.isEmpty() ? QStringLiteral("The log archive could not be created.")
                                           : description,
                     QJsonObject{{QStringLiteral("zipError"), zipError}})
    , m_zipError(zipError) {}

void createZipArchive(const QString& archivePath, const QList<ZipArchiveMember>& members) {
    int openError = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        failWith(&error);
    }
    for (const ZipArchiveMember& member : members) {
        // Read when the archive is written, at zip_close; the whole file from its start.
        zip_source_t* source =
            zip_source_file(archive, QFile::encodeName(member.sourcePath).constData(), 0, -1);
        if (!source) {
            failWith(archive);
        }
        if (zip_file_add(archive, member.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            failWith(archive);
        }
    }
    // libzip writes a temporary file beside the archive and renames it into place only when
    // everything was written, so a failed close leaves nothing at `archivePath`.
    if (zip_close(archive) != 0) {
        failWith(archive);
    }
}

} // namespace mivo
