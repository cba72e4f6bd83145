#pragma once

#include <QList>
#include <QString>

namespace mivo {

/// One file of an archive: its name at the archive's top level, and the file it is read from.
struct ZipArchiveMember {
    QString name;
    QString sourcePath;
};

/// What the archive module answers for one archive.
struct ZipArchiveModuleAnswer {
    bool created = false;
    /// When not created: libzip's error code and its description (empty when it has none).
    int zipError = 0;
    QString description;
};

/// The module's one entry point, found by kZipArchiveModuleEntryPoint. Blocking.
using ZipArchiveModuleCreate = void (*)(const QString& archivePath, const QList<ZipArchiveMember>& members,
                                        ZipArchiveModuleAnswer& answer);
inline constexpr char kZipArchiveModuleEntryPoint[] = "mivo_zip_archive_create";

} // namespace mivo
