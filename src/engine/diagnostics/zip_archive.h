#pragma once

#include "engine/diagnostics/zip_archive_module.h"
#include "platform/rule_coded_error.h"

#include <QList>
#include <QString>

namespace mivo {

/// A zip archive that could not be made. Code "log_archive_failed"; details {"zipError":
/// libzip's error code, or kZipArchiveModuleUnavailable}; the message is libzip's description
/// of the error, or "The log archive could not be created." when it has none.
class ZipArchiveError final : public RuleCodedError {
public:
    ZipArchiveError(int zipError, const QString& description);

    int zipError() const noexcept { return m_zipError; }

private:
    int m_zipError;
};

/// The "zipError" of an archive that could not be made because the archive module could not be
/// loaded; the message then says so, with the loader's reason.
inline constexpr int kZipArchiveModuleUnavailable = -1;

/// Makes a new zip archive at `archivePath` (nothing may stand there yet) holding the members,
/// compressed, at its top level, with the archive module (libzip), which the first archive of
/// the process loads from where Mivo's modules lie (helperFilePath). A failure leaves no
/// archive behind. Blocking: worker threads only. Throws ZipArchiveError.
void createZipArchive(const QString& archivePath, const QList<ZipArchiveMember>& members);
/// The same with the archive module at `modulePath`.
void createZipArchive(const QString& modulePath, const QString& archivePath,
                      const QList<ZipArchiveMember>& members);

} // namespace mivo
