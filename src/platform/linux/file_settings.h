#pragma once

#include "platform/settings.h"

#include <QSettings>
#include <QVariantMap>
#include <memory>

namespace mivo {

/// The user defaults in ~/.config/Mivo/Mivo.conf (QSettings' format for organisation and
/// application "Mivo", from that one file). QSettings announces nothing, so every write goes
/// through Settings::setValue.
///
/// The file (0600) and its folder (0700) are private to the user, as the rules are: defaults
/// hold texts and paths of the user's. Made so when the settings are opened, before QSettings
/// writes anything; QSettings replaces the file through QSaveFile, which gives the new file
/// the permissions of the one it replaces. The same holds for Qt's own user settings
/// ("QtProject.conf"), where Qt's file dialogs keep the paths they showed.
///
/// Only a regular file of at most `kMostFileBytes` is read, looked at through a descriptor that
/// waits on nothing (a named pipe or a device there would hold the start, a huge file its
/// memory). A file kept as a symbolic link is read and written through it, where it leads to a
/// regular file. Anything else (a named pipe, a device, a folder, a link that leads nowhere or
/// to one of those, a larger file, an unreadable one) is never read nor written over or
/// through: the defaults stand in, changes are kept until Mivo quits, and `fileProblem` says
/// why. Checked again before each write, so an item put there later is not written either.
class FileSettings final : public Settings {
    Q_OBJECT
public:
    /// The most of the settings file that is read. Mivo's defaults take a few kilobytes.
    static constexpr qint64 kMostFileBytes = 4 * 1024 * 1024;

    explicit FileSettings(QObject* parent = nullptr);
    /// For tests: a settings file of their own.
    FileSettings(const QString& fileName, QObject* parent);

    std::optional<QVariant> value(const QString& key) const override;
    QString fileProblem() const override { return m_problem; }

    /// Makes Qt's own user settings file owner-only (created so when missing), so that what
    /// Qt's file dialogs write there on closing stays the user's. The default constructor
    /// does it; blocking, like opening the settings.
    static void restrictQtDialogStateToOwner();

protected:
    void store(const QString& key, const QVariant& value) override;
    void erase(const QString& key) override;

private:
    void open(const QString& fileName);
    /// Whether the file may still be written; once it may not, the values live on in memory.
    bool keepsFile();

    QString m_fileName;
    /// Null while the file is refused.
    std::unique_ptr<QSettings> m_file;
    /// The values while the file is refused.
    QVariantMap m_memory;
    QString m_problem;
};

} // namespace mivo
