#include "storage/storage_preparation.h"

#include "storage/file_operations.h"
#include "storage/linked_file.h"
#include "storage/rule_backups.h"
#include "storage/screenshot_cache.h"
#include "storage/storage_file_error.h"
#include "storage/storage_logging.h"

#include <QFileInfo>

namespace mivo {

namespace {

QString inFolder(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

QString legacyBackupsFolder(const StorageLocations& locations) {
    return inFolder(locations.applicationFolder, QStringLiteral("Backups"));
}

// Read while the program loads, before any write of this process can have begun.
const QDateTime kProcessStart = QDateTime::currentDateTimeUtc();

HandledStorageError cacheError(const QString& code, const StorageFileError& error) {
    return {code, {{QStringLiteral("errno"), error.errorNumber()}}};
}

} // namespace

void createStorageFolders(const StorageLocations& locations) {
    for (const QString& folder : locations.storageFolders()) {
        createFolders(folder, FileAccess::ownerOnly);
    }
}

void restrictStorageToOwner(const StorageLocations& locations) {
    const auto restrict = [](const QString& path) {
        if (const int error = restrictToOwner(path)) {
            qCWarning(lcStorage).noquote()
                << "Could not make" << path << "private to its owner:" << qt_error_string(error);
        }
    };
    const QString logs = locations.logsFolder();
    for (const QString& folder : locations.storageFolders()) {
        restrict(folder);
        // The application folder holds the rules tree and files of their own; the log keeps
        // its own files private.
        if (folder == locations.applicationFolder || folder == logs) {
            continue;
        }
        QStringList names;
        try {
            names = listFolder(folder);
        } catch (const StorageFileError&) {
            continue;
        }
        for (const QString& name : std::as_const(names)) {
            const QString path = inFolder(folder, name);
            const std::optional<FileAttributes> attributes = entryAttributes(path);
            if (attributes && attributes->isRegularFile) {
                restrict(path);
            }
        }
    }
}

void migrateLegacyRulesFile(const StorageLocations& locations) {
    const QString current = locations.rulesFile();
    // A link there, also one that leads nowhere, is the user's rules file.
    if (entryAttributes(current)) {
        return;
    }
    const QString legacy = inFolder(locations.applicationFolder, QStringLiteral("rules.json"));
    if (fileExists(legacy)) {
        moveFile(legacy, current);
    }
}

void migrateLegacyBackups(const StorageLocations& locations) {
    const QString rulesFile = locations.rulesFile();
    const QString latest = ruleBackupTierFolder(rulesFile, RuleBackupTier::latest);
    const QStringList earlierFolders{ruleBackupsFolder(rulesFile), locations.applicationFolder,
                                     legacyBackupsFolder(locations)};
    for (const QString& name : latestBackupFileNames(rulesFile)) {
        const QString destination = inFolder(latest, name);
        if (fileExists(destination)) {
            continue;
        }
        for (const QString& folder : earlierFolders) {
            const QString source = inFolder(folder, name);
            if (fileExists(source)) {
                moveFile(source, destination);
                break;
            }
        }
    }
    removeFolderIfEmpty(legacyBackupsFolder(locations));
}

void removeFolderIfEmpty(const QString& folder) {
    if (!fileExists(folder)) {
        return;
    }
    if (listFolder(folder).isEmpty()) {
        removeEntry(folder);
    }
}

namespace {

// The temporary files in `folder` whose names `ours` takes, last changed before `startedAt`.
template <typename Ours>
void removeStaleTemporaryFilesIn(const QString& folder, Ours&& ours, const QDateTime& startedAt) {
    QStringList names;
    try {
        names = listFolder(folder);
    } catch (const StorageFileError&) {
        return;
    }
    for (const QString& name : std::as_const(names)) {
        if (!ours(name)) {
            continue;
        }
        const QString path = inFolder(folder, name);
        // The status change time, since a temporary copy carries the modification time of
        // the file it copies.
        const std::optional<FileAttributes> attributes = entryAttributes(path);
        if (!attributes || !attributes->isRegularFile || attributes->statusChangedAt >= startedAt) {
            continue;
        }
        try {
            removeEntry(path);
            qCInfo(lcStorage) << "Removed a temporary file left by an interrupted write:" << name;
        } catch (const StorageFileError& error) {
            qCWarning(lcStorage) << "A leftover temporary file could not be removed:" << error.message();
        }
    }
}

} // namespace

void removeStaleTemporaryFiles(const StorageLocations& locations, const QDateTime& startedAt) {
    for (const QString& folder : locations.storageFolders()) {
        removeStaleTemporaryFilesIn(folder, isAtomicWriteTemporaryName, startedAt);
    }
    // A rules file kept as a link is written beside the file it leads to, which may be in a
    // folder of the user's own (dotfiles): there only the names of that file's temporaries.
    QString target;
    try {
        target = linkedFileTarget(locations.rulesFile());
    } catch (const StorageFileError&) {
        return;
    }
    if (target == locations.rulesFile()) {
        return;
    }
    const QFileInfo file(target);
    const QString fileName = file.fileName();
    removeStaleTemporaryFilesIn(
        file.absolutePath(),
        [&](const QString& name) { return isAtomicWriteTemporaryNameFor(name, fileName); }, startedAt);
}

std::vector<HandledStorageError> prepareStorage(const StorageLocations& locations, const QDateTime& now) {
    createStorageFolders(locations);
    // Before anything changes a file's status: making a stale temporary file owner-only would
    // give it a change time after the start, and it would look like one of this process.
    removeStaleTemporaryFiles(locations, kProcessStart);
    migrateLegacyRulesFile(locations);
    migrateLegacyBackups(locations);
    restrictStorageToOwner(locations);

    // The image cache is a convenience of image actions: a cache that cannot be made or pruned
    // must not keep the rules from loading or saving.
    std::vector<HandledStorageError> handled;
    const QString screenshots = locations.screenshotsFolder();
    try {
        createFolders(screenshots, FileAccess::ownerOnly);
    } catch (const StorageFileError& error) {
        qCWarning(lcStorage) << "The image cache folder could not be created:" << error.message();
        handled.push_back(cacheError(QStringLiteral("screenshot_cache_unavailable"), error));
        return handled;
    }
    try {
        pruneScreenshotCache(now, std::nullopt, screenshots);
    } catch (const StorageFileError& error) {
        qCWarning(lcStorage) << "The image cache could not be pruned:" << error.message();
        handled.push_back(cacheError(QStringLiteral("screenshot_cache_prune_failed"), error));
    }
    return handled;
}

} // namespace mivo
