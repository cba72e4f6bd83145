// The archive module: libzip and the libraries it pulls in (compression, a TLS library for
// encrypted archives) are loaded only by the process that exports its log, on the first export.

#include "engine/diagnostics/zip_archive_module.h"

#include <QFile>
#include <zip.h>

namespace {

void fail(mivo::ZipArchiveModuleAnswer& answer, zip_error_t* error) {
    answer.zipError = zip_error_code_zip(error);
    const char* text = zip_error_strerror(error);
    answer.description = text ? QString::fromUtf8(text).trimmed() : QString();
    zip_error_fini(error);
}

void fail(mivo::ZipArchiveModuleAnswer& answer, zip_t* archive) {
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                  zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    fail(answer, &error);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
mivo_zip_archive_create(const QString& archivePath, const QList<mivo::ZipArchiveMember>& members,
                        mivo::ZipArchiveModuleAnswer& answer) {
    int openError = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        fail(answer, &error);
        return;
    }
    for (const mivo::ZipArchiveMember& member : members) {
        // Read when the archive is written, at zip_close; the whole file from its start.
        zip_source_t* source =
            zip_source_file(archive, QFile::encodeName(member.sourcePath).constData(), 0, -1);
        if (!source) {
            fail(answer, archive);
            return;
        }
        if (zip_file_add(archive, member.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            fail(answer, archive);
            return;
        }
    }
    // libzip writes a temporary file beside the archive and renames it into place only when
    // everything was written, so a failed close leaves nothing at `archivePath`.
    if (zip_close(archive) != 0) {
        fail(answer, archive);
        return;
    }
    answer.created = true;
}
