#include "storage/storage_locations.h"

#include "platform/xdg_folders.h"
#include "storage/rule_backup_tier.h"

#include <QDir>
#include <QFileInfo>

namespace mivo {

namespace {

const QString kFolderName = QStringLiteral("Mivo");

} // namespace

StorageLocations StorageLocations::standard() { return under(xdgDataHome(), xdgCacheHome()); }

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
