#pragma once

#include <QString>
#include <QStringList>

namespace mivo {

/// Where the application keeps its files. The application folder "Mivo" holds the rules file
/// (in "Rules"), its backups (in "Rules/Backups") and the execution log (in "Logs"); the cache
/// folder "Mivo" holds the image cache ("Screenshots"). Both roots are injectable so tests
/// work in a temporary folder.
struct StorageLocations {
    /// $XDG_DATA_HOME/Mivo (default ~/.local/share/Mivo).
    QString applicationFolder;
    /// $XDG_CACHE_HOME/Mivo (default ~/.cache/Mivo).
    QString cacheFolder;

    /// The user's folders by the XDG base directory rules: a variable that is unset, empty or
    /// not an absolute path gives the default under the home folder.
    static StorageLocations standard();
    /// "Mivo" inside the two given roots.
    static StorageLocations under(const QString& dataRoot, const QString& cacheRoot);

    QString rulesFolder() const;
    /// "rules.json" in "Rules".
    QString rulesFile() const;
    QString backupsFolder() const;
    QString logsFolder() const;
    QString screenshotsFolder() const;
    /// The user's home trash, "Trash" beside the application folder ($XDG_DATA_HOME/Trash).
    QString homeTrashFolder() const;
    /// Where the actions note the hidden temporaries they are about to make ("Temporaries"),
    /// so that the next start can clean up after a run that was killed.
    QString temporaryRecordsFolder() const;

    /// Every folder of the application's tree, parents before children: the application
    /// folder, "Rules", "Backups", the seven backup tier folders, "Logs".
    QStringList storageFolders() const;

    friend bool operator==(const StorageLocations&, const StorageLocations&) = default;
};

} // namespace mivo
