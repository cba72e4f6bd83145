#pragma once

#include "platform/rule_coded_error.h"

#include <QList>
#include <QString>
#include <utility>

namespace mivo {

/// A zip archive that could not be made. Code "log_archive_failed"; details {"zipError":
/// libzip's error code}; the message is libzip's description of the error, or "The log
/// archive could not be created." when it has none.
class ZipArchiveError final : public RuleCodedError {
public:
    ZipArchiveError(int zipError, const QString& description);

    int zipError() const noexcept { return m_zipError; }

private:
    int m_zipError;
};

/// One file of an archive: its name at the archive's top level, and the file it is read from.
struct ZipArchiveMember {
    QString name;
    QString sourcePath;
};

/// Makes a new zip archive at `archivePath` (nothing may stand there yet) holding the members,
/// compressed, at its top level. A failure leaves no archive behind. Blocking: worker threads
/// only. Throws ZipArchiveError.
void createZipArchive(const QString& archivePath, const QList<ZipArchiveMember>& members);

} // namespace mivo
