#include "storage/storage_locations.h"

#include "storage/rule_backup_tier.h"

#include <QDir>
#include <QFileInfo>

namespace mivo {

namespace {

const QString kFolderName = QStringLiteral("Mivo");

QString xdgRoot(const char* variable, const QString& defaultUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    return QDir::homePath() + QLatin1Char('/') + defaultUnderHome;
}

} // namespace

StorageLocations StorageLocations::standard() {
    return under(xdgRoot("XDG_DATA_HOME", QStringLiteral(".local/share")),
                 xdgRoot("XDG_CACHE_HOME", QStringLiteral(".cache")));
}

StorageLocations StorageLocations::under(const QString& dataRoot, const QString& cacheRoot) {
    return {QDir::cleanPath(dataRoot + QLatin1Char('/') + kFolderName),
            QDir::cleanPath(cacheRoot + QLatin1Char('/') + kFolderName)};
}

QString StorageLocations::rulesFolder() const { return applicationFolder + QLatin1String("/Rules"); }

QString StorageLocations::rulesFile() const { return rulesFolder() + QLatin1String("/rules.json"); }

QString StorageLocations::backupsFolder() const { return rulesFolder() + QLatin1String("/Backups"); }

QString StorageLocations::logsFolder() const { return applicationFolder + QLatin1String("/Logs"); }

QString StorageLocations::screenshotsFolder() const { return cacheFolder + QLatin1String("/Screenshots"); }

QString StorageLocations::homeTrashFolder() const {
    return QFileInfo(applicationFolder).path() + QLatin1String("/Trash");
}

QString StorageLocations::temporaryRecordsFolder() const {
    return applicationFolder + QLatin1String("/Temporaries");
}

QStringList StorageLocations::storageFolders() const {
    QStringList folders{applicationFolder, rulesFolder(), backupsFolder()};
    for (RuleBackupTier tier : allRuleBackupTiers()) {
        if (tier != RuleBackupTier::current) {
            folders.append(backupsFolder() + QLatin1Char('/') + ruleBackupTierFolderName(tier));
        }
    }
    folders.append(logsFolder());
    return folders;
}

} // namespace mivo
